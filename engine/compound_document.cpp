// The compound file through libolecf; which streams hold the picture store
// is decided by the streams the file has, not by its name: a presentation's
// Pictures stream, a Word document's table and Data streams, a workbook's
// drawing group.
#include "compound_document.h"

#include <libolecf.h>

#include <algorithm>
#include <cstring>

#include "compound_file.h"
#include "errors.h"
#include "excel_sheet_pictures.h"
#include "text.h"

namespace pelmora {
namespace {

constexpr char16_t kStructureDamaged[] = u"复合文档结构已损坏";
constexpr char16_t kEncrypted[] = u"文档已加密";
constexpr char16_t kNoOfficeContent[] = u"其中没有 Word、Excel 或 PowerPoint 的内容";
constexpr char16_t kTooFragmented[] = u"工作簿的绘图数据过于零碎";

// Word: the File Information Block at the start of the WordDocument stream.
constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kWordEncrypted = 0x0100;
constexpr uint16_t kWordObfuscated = 0x8000;
constexpr uint16_t kWordTable1 = 0x0200;  // the table stream is 1Table, else 0Table
constexpr size_t kFibBaseSize = 32;
constexpr size_t kDggInfoPair = 50;  // fcDggInfo/lcbDggInfo among the FIB's offset-length pairs

// Excel: BIFF records of the workbook stream, up to the globals' end.
constexpr uint16_t kBiffEof = 0x000A;
constexpr uint16_t kBiffFilePass = 0x002F;
constexpr uint16_t kBiffContinue = 0x003C;
constexpr uint16_t kBiffDrawingGroup = 0x00EB;
// Pieces of a drawing group kept apart at most: each costs a few bytes, and
// a real workbook's records of up to 8 KiB reach gigabytes long before this.
constexpr size_t kMaxDrawingGroupPieces = 500000;

// Enough for the record headers the walk reads close together; picture
// data goes around it.
constexpr size_t kWindowSize = 4 << 10;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct ErrorHolder {
  libolecf_error_t* error = nullptr;
  ~ErrorHolder() { Clear(); }
  void Clear() {
    if (error) libolecf_error_free(&error);
    error = nullptr;
  }
  libolecf_error_t** operator&() {
    Clear();
    return &error;
  }
};

// One stream of the file, read through a small window so that the walk's
// reads of neighbouring record headers cost one library call.
class OleStream : public ByteSource {
 public:
  OleStream(libolecf_item_t* item, uint32_t size) : item_(item), size_(size) {}
  ~OleStream() override { libolecf_item_free(&item_, nullptr); }

  uint64_t Size() const override { return size_; }
  bool Failed() const { return failed_; }

  bool ReadAt(uint64_t offset, void* out, size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    char* to = static_cast<char*>(out);
    if (size >= kWindowSize) return Fetch(offset, to, size);
    if (window_.empty() || offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
      window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
      windowStart_ = offset;
      if (!Fetch(offset, window_.data(), window_.size())) {
        window_.clear();
        return false;
      }
    }
    std::memcpy(to, window_.data() + (offset - windowStart_), size);
    return true;
  }

 private:
  bool Fetch(uint64_t offset, char* out, size_t size) {
    ErrorHolder e;
    if (libolecf_stream_seek_offset(item_, static_cast<off64_t>(offset), SEEK_SET, &e) < 0) return Fault();
    while (size > 0) {
      const ssize_t n = libolecf_stream_read_buffer(item_, reinterpret_cast<uint8_t*>(out), size, &e);
      if (n <= 0) return Fault();
      out += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Fault() {
    failed_ = true;
    return false;
  }

  libolecf_item_t* item_;
  uint64_t size_;
  std::vector<char> window_;
  uint64_t windowStart_ = 0;
  bool failed_ = false;
};

}  // namespace

struct CompoundDocument::Impl {
  std::unique_ptr<CompoundFile> file;
  libolecf_item_t* root = nullptr;
  std::vector<std::unique_ptr<OleStream>> streams;
  std::unique_ptr<JoinedSource> drawingGroup;
  std::unique_ptr<ExcelSheetPictures> sheetPictures;
  std::vector<BlipPicture> pictures;

  ~Impl() {
    sheetPictures.reset();
    drawingGroup.reset();
    streams.clear();
    if (root) libolecf_item_free(&root, nullptr);
    file.reset();
  }

  bool Has(const char* name) {
    libolecf_item_t* item = nullptr;
    ErrorHolder e;
    const int found = libolecf_item_get_sub_item_by_utf8_name(root, reinterpret_cast<const uint8_t*>(name),
                                                              std::strlen(name), &item, &e);
    if (found < 0) throw CompoundStructureError{kStructureDamaged};
    if (item) libolecf_item_free(&item, nullptr);
    return found == 1;
  }

  // The stream of that name at the root; null when there is none.
  OleStream* Stream(const char* name) {
    libolecf_item_t* item = nullptr;
    ErrorHolder e;
    const int found = libolecf_item_get_sub_item_by_utf8_name(root, reinterpret_cast<const uint8_t*>(name),
                                                              std::strlen(name), &item, &e);
    if (found < 0) throw CompoundStructureError{kStructureDamaged};
    if (found == 0) return nullptr;
    uint8_t type = 0;
    uint32_t size = 0;
    if (libolecf_item_get_type(item, &type, &e) != 1 || type != LIBOLECF_ITEM_TYPE_STREAM ||
        libolecf_item_get_size(item, &size, &e) != 1) {
      libolecf_item_free(&item, nullptr);
      return nullptr;
    }
    streams.push_back(std::make_unique<OleStream>(item, size));
    return streams.back().get();
  }

  void ReadPresentation(BlipCollector& blips) {
    if (Has("EncryptedSummary")) throw EngineError(kEncrypted);
    if (OleStream* pictures = Stream("Pictures")) blips.WalkBlipSequence(pictures);
  }

  void ReadWordDocument(OleStream* word, BlipCollector& blips) {
    uint8_t base[kFibBaseSize + 2];
    if (!word->ReadAt(0, base, sizeof base) || U16(base) != kWordIdent) return;
    const uint16_t flags = U16(base + 0x0A);
    if (flags & (kWordEncrypted | kWordObfuscated)) throw EngineError(kEncrypted);
    // The FIB's parts each start with their count; the offset-length pairs come last.
    uint64_t at = kFibBaseSize;
    uint8_t count[2];
    if (!word->ReadAt(at, count, 2)) return;
    at += 2 + uint64_t{U16(count)} * 2;
    if (!word->ReadAt(at, count, 2)) return;
    at += 2 + uint64_t{U16(count)} * 4;
    if (!word->ReadAt(at, count, 2) || U16(count) <= kDggInfoPair) return;
    at += 2 + kDggInfoPair * 8;
    uint8_t pair[8];
    if (!word->ReadAt(at, pair, sizeof pair)) return;
    OleStream* table = Stream(flags & kWordTable1 ? "1Table" : "0Table");
    if (table && U32(pair + 4) > 0) blips.WalkDrawingGroup(table, U32(pair), U32(pair + 4), word);
    if (OleStream* data = Stream("Data")) blips.WalkWordData(data);
  }

  void ReadWorkbook(OleStream* book, BlipCollector& blips) {
    drawingGroup = std::make_unique<JoinedSource>(book);
    bool inGroup = false;
    uint8_t h[4];
    for (uint64_t at = 0; book->ReadAt(at, h, sizeof h);) {
      const uint16_t type = U16(h), length = U16(h + 2);
      if (type == kBiffFilePass) throw EngineError(kEncrypted);
      if (type == kBiffDrawingGroup || (inGroup && type == kBiffContinue)) {
        if (length > book->Size() - at - sizeof h) break;
        drawingGroup->Add(at + sizeof h, length);
        if (drawingGroup->PieceCount() > kMaxDrawingGroupPieces) throw EngineError(kTooFragmented);
        inGroup = true;
      } else {
        inGroup = false;
        if (type == kBiffEof) break;  // the globals end; the sheets hold no store of their drawings
      }
      at += sizeof h + length;
    }
    if (drawingGroup->Size() > 0) blips.WalkDrawingGroup(drawingGroup.get(), 0, drawingGroup->Size(), nullptr);
    // Then what the sheets show besides their drawings.
    sheetPictures = std::make_unique<ExcelSheetPictures>(book);
    sheetPictures->Collect(blips);
  }
};

bool CompoundDocument::IsValid(const std::u16string& path) {
  CompoundFile file(path);
  libolecf_item_t* root = nullptr;
  if (!file.File() || libolecf_file_get_root_item(file.File(), &root, nullptr) != 1 || !root) return false;
  libolecf_item_free(&root, nullptr);
  return true;
}

CompoundDocument::CompoundDocument(const std::u16string& path) : impl_(new Impl) {
  ErrorHolder e;
  impl_->file = std::make_unique<CompoundFile>(path);
  if (!impl_->file->File()) throw CompoundStructureError{kStructureDamaged};
  if (libolecf_file_get_root_item(impl_->file->File(), &impl_->root, &e) != 1 || !impl_->root)
    throw CompoundStructureError{kStructureDamaged};

  BlipCollector blips;
  if (impl_->Has("EncryptedPackage")) throw EngineError(kEncrypted);
  if (impl_->Has("PowerPoint Document")) {
    impl_->ReadPresentation(blips);
  } else if (OleStream* word = impl_->Stream("WordDocument")) {
    impl_->ReadWordDocument(word, blips);
  } else if (OleStream* book = impl_->Stream("Workbook")) {
    impl_->ReadWorkbook(book, blips);
  } else if (OleStream* old = impl_->Stream("Book")) {
    impl_->ReadWorkbook(old, blips);  // Excel 95 and before: no store, no pictures
  } else {
    throw EngineError(kNoOfficeContent);
  }
  // A stream whose sectors could not be read leaves the walk short.
  for (const auto& s : impl_->streams)
    if (s->Failed()) throw CompoundStructureError{kStructureDamaged};
  impl_->pictures = blips.Take();
}

CompoundDocument::~CompoundDocument() = default;

const std::vector<BlipPicture>& CompoundDocument::Pictures() const { return impl_->pictures; }

}  // namespace pelmora
