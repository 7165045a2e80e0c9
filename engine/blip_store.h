// The pictures of an older Office or WPS document: the OfficeArt picture
// store's BLIP records, walked over the document's streams. Every length
// read from the document is checked against the stream it lies in, and
// nothing larger than a record header is held in memory.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

namespace pelmora {

// Random access to one stream of the document (or to pieces of it joined).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly size bytes at offset; false past the end or on a read error.
  virtual bool ReadAt(uint64_t offset, void* out, size_t size) = 0;
};

// A logical stream made of pieces of another, in order: the drawing-group
// data of a workbook, split over a record and its continuations.
class JoinedSource : public ByteSource {
 public:
  explicit JoinedSource(ByteSource* base) : base_(base) {}
  void Add(uint64_t offset, uint64_t length);
  size_t PieceCount() const { return pieces_.size(); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t size) override;

 private:
  struct Piece {
    uint64_t start;  // in the joined stream
    uint64_t offset;  // in the base
    uint64_t length;
  };
  ByteSource* base_;
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

enum class BlipKind : uint8_t { Emf, Wmf, Pict, Jpeg, Png, Dib, Tiff };

// One distinct picture and how its file is made.
struct BlipPicture {
  ByteSource* source = nullptr;
  uint64_t offset = 0;  // of the stored picture data in source
  uint64_t length = 0;  // stored bytes
  uint64_t size = 0;    // bytes of the file written
  BlipKind kind = BlipKind::Png;
  bool compressed = false;    // a deflated metafile, inflated to size (less any header made here)
  bool bitmapHeader = false;  // a DIB: a bitmap file header goes in front
  bool placeable = false;     // a WMF: a placeable header from the record's bounds goes in front
  int16_t bounds[4] = {0, 0, 0, 0};  // left, top, right, bottom for the placeable header
  uint16_t inch = 1440;              // logical units per inch for the placeable header
  uint32_t dibPixelsAt = 0;          // the bitmap file header's offset of the pixels
  const char16_t* damage = nullptr;  // why the picture cannot be written, when it cannot
};

// "image3.png": the file name of the picture numbered from 1 in store order.
std::u16string BlipFileName(const BlipPicture& picture, size_t number);

// Collects distinct pictures (by the BLIP's UID) in the order they are met.
// Throws EngineError when a document holds more than it can keep track of.
class BlipCollector {
 public:
  // A store with more distinct pictures than this is refused: every picture
  // costs a little memory, and no real document comes near.
  static constexpr size_t kMaxPictures = 100000;

  const std::vector<BlipPicture>& Pictures() const { return pictures_; }
  std::vector<BlipPicture> Take();

  // A stream that is a sequence of BLIP records (a presentation's Pictures
  // stream). Records of other types are passed by; a record that runs past
  // the stream ends the walk as a damaged picture.
  void WalkBlipSequence(ByteSource* stream);

  // An OfficeArtDggContainer at offset in stream (a Word table stream, a
  // workbook's joined drawing group): the pictures of its store, held
  // inside the store's entries or, when not, at their offsets in delay
  // (may be null).
  void WalkDrawingGroup(ByteSource* stream, uint64_t offset, uint64_t length, ByteSource* delay);

  // The pictures of a Word Data stream: picture descriptors one after the
  // other, each with its shape and its store entries inside. The walk ends
  // at the first bytes that are not a descriptor.
  void WalkWordData(ByteSource* data);

  // A picture kept bare, outside any store (a workbook's sheet background),
  // known by key: length bytes at offset in stream, of kind. Damaged when
  // it runs past the stream; a DIB gets its bitmap file header, or is
  // damaged when its header does not fit its data.
  void AddBarePicture(const uint8_t (&key)[16], ByteSource* stream, uint64_t offset, uint64_t length, BlipKind kind);

 private:
  // The BLIP record at offset of stream, whose record runs to at most end.
  // True when the record was one this walk understands (a picture or not).
  bool TakeBlip(ByteSource* stream, uint64_t offset, uint64_t end);
  void WalkStoreEntries(ByteSource* stream, uint64_t offset, uint64_t end, ByteSource* delay);
  void AddDamaged(ByteSource* stream, BlipKind kind, const char16_t* why);
  void Add(const uint8_t (&uid)[16], BlipPicture picture);

  std::vector<BlipPicture> pictures_;
  std::set<std::array<uint8_t, 16>> seenUids_;
};

// The bytes of one picture's file, block by block: the header made here,
// then the stored bytes, inflated when they are stored compressed. Read
// gives at most want bytes, 0 at the end, -1 on a fault.
class BlipReader {
 public:
  enum class Fault { None, Read, Data };
  // scratch: a buffer for compressed bytes that outlives the reader.
  BlipReader(const BlipPicture& picture, std::vector<char>* scratch);
  ~BlipReader();
  BlipReader(const BlipReader&) = delete;
  BlipReader& operator=(const BlipReader&) = delete;

  int64_t Read(char* out, size_t want, Fault* fault);

 private:
  const BlipPicture& picture_;
  std::vector<char>& scratch_;
  std::string head_;
  size_t headDone_ = 0;
  uint64_t storedDone_ = 0;  // bytes of the stored data consumed
  z_stream z_{};
  bool inflating_ = false;
  bool streamEnded_ = false;
};

}  // namespace pelmora
