// The OfficeArt picture store, read record by record. A record is an 8-byte
// header (version and instance, type, length) and its body; containers hold
// records. Lengths come from the document and are never trusted: each is
// checked against the end of what holds it before anything is read.
#include "blip_store.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "text.h"

namespace pelmora {
namespace {

constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kFbse = 0xF007;
constexpr uint16_t kFirstBlipType = 0xF018;
constexpr uint16_t kLastBlipType = 0xF117;

constexpr size_t kHeaderSize = 8;
constexpr size_t kUidSize = 16;
constexpr size_t kMetafileHeaderSize = 34;
constexpr size_t kFbseFixedSize = 36;
constexpr uint32_t kNoDelayOffset = 0xFFFFFFFF;

// Word's picture descriptor ahead of each inline picture in the Data stream.
constexpr uint16_t kPicfHeaderSize = 0x44;
constexpr uint16_t kPicfShapeFile = 0x66;  // a picture name follows the descriptor

constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kEmuPerInch = 914400.0;

struct BlipType {
  uint16_t recType;
  uint16_t instance;  // with one UID; one more means a second UID follows
  BlipKind kind;
  bool metafile;
};
constexpr BlipType kBlipTypes[] = {
    {0xF01A, 0x3D4, BlipKind::Emf, true},   {0xF01B, 0x216, BlipKind::Wmf, true},
    {0xF01C, 0x542, BlipKind::Pict, true},  {0xF01D, 0x46A, BlipKind::Jpeg, false},
    {0xF01D, 0x6E2, BlipKind::Jpeg, false}, {0xF02A, 0x46A, BlipKind::Jpeg, false},
    {0xF02A, 0x6E2, BlipKind::Jpeg, false}, {0xF01E, 0x6E0, BlipKind::Png, false},
    {0xF01F, 0x7A8, BlipKind::Dib, false},  {0xF029, 0x6E4, BlipKind::Tiff, false},
};

struct KindName {
  BlipKind kind;
  const char16_t* extension;
};
constexpr KindName kKindNames[] = {
    {BlipKind::Emf, u".emf"},  {BlipKind::Wmf, u".wmf"}, {BlipKind::Pict, u".pict"}, {BlipKind::Jpeg, u".jpeg"},
    {BlipKind::Png, u".png"},  {BlipKind::Dib, u".bmp"}, {BlipKind::Tiff, u".tiff"},
};

// Why a picture cannot be written, as the reason in its error.
constexpr char16_t kPastItsStream[] = u"图片记录超出了它所在的数据流";
constexpr char16_t kShortRecord[] = u"图片记录短于它的头部";
constexpr char16_t kUnknownCompression[] = u"图片记录的压缩方式未知";
constexpr char16_t kBadBitmapHeader[] = u"位图头部与数据不符";

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

struct Record {
  uint16_t instance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
  uint64_t body = 0;  // offset of the body
  uint64_t End() const { return body + length; }
};

// The record header at offset, when it lies before end.
bool ReadRecord(ByteSource* s, uint64_t offset, uint64_t end, Record* r) {
  uint8_t h[kHeaderSize];
  if (offset > end || end - offset < kHeaderSize || !s->ReadAt(offset, h, sizeof h)) return false;
  r->instance = static_cast<uint16_t>(U16(h) >> 4);
  r->type = U16(h + 2);
  r->length = U32(h + 4);
  r->body = offset + kHeaderSize;
  return true;
}

const BlipType* FindBlipType(uint16_t recType, uint16_t instance, int* uids) {
  for (const BlipType& t : kBlipTypes) {
    if (t.recType != recType) continue;
    if (instance == t.instance) *uids = 1;
    else if (instance == t.instance + 1) *uids = 2;
    else continue;
    return &t;
  }
  return nullptr;
}

const BlipType* FindBlipKind(uint16_t recType) {
  for (const BlipType& t : kBlipTypes)
    if (t.recType == recType) return &t;
  return nullptr;
}

int16_t ClampToInt16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A DIB's header and palette decide where its pixels start; a header whose
// claims do not fit the data makes a file no viewer should trust.
bool CheckBitmap(ByteSource* s, uint64_t offset, uint64_t length, uint32_t* pixelsAt) {
  uint8_t h[40] = {};
  if (length < 12 || !s->ReadAt(offset, h, static_cast<size_t>(std::min<uint64_t>(length, sizeof h)))) return false;
  const uint32_t headerSize = U32(h);
  uint64_t paletteBytes = 0, masks = 0, width = 0, height = 0, bits = 0;
  uint32_t compression = 0;
  if (headerSize == 12) {  // the old core header
    width = U16(h + 4);
    height = U16(h + 6);
    bits = U16(h + 10);
    paletteBytes = bits <= 8 ? (uint64_t{1} << bits) * 3 : 0;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124) {
    if (length < 40) return false;
    const int32_t w = I32(h + 4), hgt = I32(h + 8);
    if (w <= 0 || hgt == 0 || hgt == INT32_MIN) return false;
    width = static_cast<uint64_t>(w);
    height = static_cast<uint64_t>(hgt < 0 ? -static_cast<int64_t>(hgt) : hgt);
    bits = U16(h + 14);
    compression = U32(h + 16);
    const uint32_t used = U32(h + 32);
    if (bits <= 8 && used > (uint32_t{1} << bits)) return false;
    paletteBytes = uint64_t{used ? used : (bits <= 8 ? (1u << bits) : 0)} * 4;
    if (headerSize == 40 && compression == 3) masks = 12;  // BI_BITFIELDS
    if (headerSize == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
  } else {
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const uint64_t start = uint64_t{headerSize} + masks + paletteBytes;
  if (start > length) return false;
  // Uncompressed rows must all be there; compressed ones only start.
  if (compression == 0 || compression == 3 || compression == 6) {
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    if (height != 0 && stride > (length - start) / height) return false;
  }
  if (start + kBitmapFileHeaderSize > UINT32_MAX) return false;
  *pixelsAt = static_cast<uint32_t>(start + kBitmapFileHeaderSize);
  return true;
}

// The first bytes of a compressed metafile, to see whether it carries its
// own placeable header already. Empty when they cannot be had.
std::string PeekInflated(ByteSource* s, uint64_t offset, uint64_t length, size_t want) {
  uint8_t in[4096];
  const size_t n = static_cast<size_t>(std::min<uint64_t>(length, sizeof in));
  if (!s->ReadAt(offset, in, n)) return {};
  std::string out(want, '\0');
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) return {};
  z.next_in = in;
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(want);
  inflate(&z, Z_SYNC_FLUSH);
  out.resize(want - z.avail_out);
  inflateEnd(&z);
  return out;
}

}  // namespace

void JoinedSource::Add(uint64_t offset, uint64_t length) {
  if (length == 0) return;
  pieces_.push_back({size_, offset, length});
  size_ += length;
}

bool JoinedSource::ReadAt(uint64_t offset, void* out, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  // The last piece that starts at or before offset.
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                             [](uint64_t o, const Piece& p) { return o < p.start; });
  char* to = static_cast<char*>(out);
  while (size > 0) {
    if (it == pieces_.begin()) return false;
    const Piece& p = *(it - 1);
    const uint64_t inPiece = offset - p.start;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, p.length - inPiece));
    if (!base_->ReadAt(p.offset + inPiece, to, n)) return false;
    to += n;
    offset += n;
    size -= n;
    ++it;
  }
  return true;
}

std::u16string BlipFileName(const BlipPicture& picture, size_t number) {
  for (const KindName& k : kKindNames)
    if (k.kind == picture.kind) return u"image" + ToU16(static_cast<long long>(number)) + k.extension;
  return u"image" + ToU16(static_cast<long long>(number));
}

std::vector<BlipPicture> BlipCollector::Take() {
  seenUids_.clear();
  return std::move(pictures_);
}

void BlipCollector::Add(const uint8_t (&uid)[16], BlipPicture picture) {
  std::array<uint8_t, kUidSize> key;
  std::memcpy(key.data(), uid, kUidSize);
  if (seenUids_.count(key)) return;
  if (pictures_.size() >= kMaxPictures)
    throw EngineError(u"文档中的图片超过 " + ToU16(static_cast<long long>(kMaxPictures)) + u" 张，无法提取");
  seenUids_.insert(key);
  pictures_.push_back(picture);
}

void BlipCollector::AddDamaged(ByteSource* stream, BlipKind kind, const char16_t* why) {
  if (pictures_.size() >= kMaxPictures)
    throw EngineError(u"文档中的图片超过 " + ToU16(static_cast<long long>(kMaxPictures)) + u" 张，无法提取");
  BlipPicture p;
  p.source = stream;
  p.kind = kind;
  p.damage = why;
  pictures_.push_back(p);
}

bool BlipCollector::TakeBlip(ByteSource* stream, uint64_t offset, uint64_t end) {
  Record r;
  if (!ReadRecord(stream, offset, end, &r)) return false;
  if (r.type < kFirstBlipType || r.type > kLastBlipType) return false;
  if (r.length > end - r.body) {
    if (const BlipType* t = FindBlipKind(r.type)) AddDamaged(stream, t->kind, kPastItsStream);
    return false;
  }
  int uids = 0;
  const BlipType* t = FindBlipType(r.type, r.instance, &uids);
  if (!t) return true;  // a kind of picture this program does not write
  const uint64_t fixed = kUidSize * static_cast<uint64_t>(uids) + (t->metafile ? kMetafileHeaderSize : 1);
  uint8_t uid[kUidSize];
  if (r.length < fixed || !stream->ReadAt(r.body, uid, sizeof uid)) {
    AddDamaged(stream, t->kind, kShortRecord);
    return true;
  }
  BlipPicture p;
  p.source = stream;
  p.kind = t->kind;
  p.offset = r.body + fixed;
  p.length = r.length - fixed;
  p.size = p.length;
  if (t->metafile) {
    uint8_t m[kMetafileHeaderSize];
    if (!stream->ReadAt(r.body + fixed - kMetafileHeaderSize, m, sizeof m)) return false;
    const uint32_t statedSize = U32(m);
    const int32_t left = I32(m + 4), top = I32(m + 8), right = I32(m + 12), bottom = I32(m + 16);
    const int32_t emuWidth = I32(m + 20);
    const uint32_t saved = U32(m + 28);
    const uint8_t compression = m[32];
    if (saved > p.length) {
      AddDamaged(stream, t->kind, kPastItsStream);
      return true;
    }
    if (compression != 0x00 && compression != 0xFE) {
      AddDamaged(stream, t->kind, kUnknownCompression);
      return true;
    }
    p.length = saved;
    p.compressed = compression == 0x00;
    p.size = p.compressed ? statedSize : saved;
    if (t->kind == BlipKind::Wmf) {
      // Office keeps a WMF without its placeable header and the bounds in
      // the record; a file on its own needs them back in front.
      uint8_t head[4] = {};
      const std::string peek = p.compressed ? PeekInflated(stream, p.offset, p.length, 4) : std::string();
      if (p.compressed && peek.size() == 4) std::memcpy(head, peek.data(), 4);
      if (!p.compressed && p.length >= 4 && !stream->ReadAt(p.offset, head, 4)) return false;
      if (U32(head) != kPlaceableKey) {
        p.placeable = true;
        p.size += kPlaceableHeaderSize;
        p.bounds[0] = ClampToInt16(left);
        p.bounds[1] = ClampToInt16(top);
        p.bounds[2] = ClampToInt16(right);
        p.bounds[3] = ClampToInt16(bottom);
        // Logical units per inch, from the bounds' width and the picture's
        // width in EMU; the usual twips when either is missing.
        const int64_t units = static_cast<int64_t>(right) - left;
        if (units > 0 && emuWidth > 0) {
          const double inch = static_cast<double>(units) * kEmuPerInch / emuWidth;
          if (inch >= 1 && inch <= 65535) p.inch = static_cast<uint16_t>(inch + 0.5);
        }
      }
    }
  } else if (t->kind == BlipKind::Dib) {
    if (!CheckBitmap(stream, p.offset, p.length, &p.dibPixelsAt) ||
        p.length > UINT32_MAX - kBitmapFileHeaderSize) {
      AddDamaged(stream, t->kind, kBadBitmapHeader);
      return true;
    }
    p.bitmapHeader = true;
    p.size += kBitmapFileHeaderSize;
  }
  Add(uid, p);
  return true;
}

void BlipCollector::AddBarePicture(const uint8_t (&key)[16], ByteSource* stream, uint64_t offset, uint64_t length,
                                   BlipKind kind) {
  if (offset > stream->Size() || length > stream->Size() - offset) {
    AddDamaged(stream, kind, kPastItsStream);
    return;
  }
  BlipPicture p;
  p.source = stream;
  p.kind = kind;
  p.offset = offset;
  p.length = length;
  p.size = length;
  if (kind == BlipKind::Dib) {
    if (!CheckBitmap(stream, offset, length, &p.dibPixelsAt) || length > UINT32_MAX - kBitmapFileHeaderSize) {
      AddDamaged(stream, kind, kBadBitmapHeader);
      return;
    }
    p.bitmapHeader = true;
    p.size += kBitmapFileHeaderSize;
  }
  Add(key, p);
}

void BlipCollector::WalkBlipSequence(ByteSource* stream) {
  const uint64_t end = stream->Size();
  Record r;
  for (uint64_t offset = 0; ReadRecord(stream, offset, end, &r); offset = r.End()) {
    const bool isBlip = r.type >= kFirstBlipType && r.type <= kLastBlipType;
    if (isBlip) TakeBlip(stream, offset, end);
    if (r.length > end - r.body) break;  // nothing after it can be found
  }
}

void BlipCollector::WalkStoreEntries(ByteSource* stream, uint64_t offset, uint64_t end, ByteSource* delay) {
  Record r;
  for (; ReadRecord(stream, offset, end, &r); offset = r.End()) {
    if (r.length > end - r.body) break;
    if (r.type != kFbse || r.length < kFbseFixedSize) continue;
    uint8_t f[kFbseFixedSize];
    if (!stream->ReadAt(r.body, f, sizeof f)) break;
    const uint32_t blipSize = U32(f + 20);
    const uint32_t refs = U32(f + 24);
    const uint32_t delayOffset = U32(f + 28);
    const uint8_t nameBytes = f[33];
    if (refs == 0) continue;  // no longer used by the document
    const uint64_t embedded = r.body + kFbseFixedSize + nameBytes;
    if (embedded < r.End()) {
      TakeBlip(stream, embedded, r.End());
    } else if (delay && blipSize > 0 && delayOffset != kNoDelayOffset) {
      const uint64_t delayEnd = std::min<uint64_t>(delay->Size(), uint64_t{delayOffset} + blipSize);
      TakeBlip(delay, delayOffset, delayEnd);
    }
  }
}

void BlipCollector::WalkDrawingGroup(ByteSource* stream, uint64_t offset, uint64_t length, ByteSource* delay) {
  const uint64_t size = stream->Size();
  if (offset > size) return;
  const uint64_t end = offset + std::min(length, size - offset);
  Record group;
  if (!ReadRecord(stream, offset, end, &group) || group.type != kDggContainer) return;
  const uint64_t groupEnd = std::min(group.End(), end);
  Record r;
  for (uint64_t at = group.body; ReadRecord(stream, at, groupEnd, &r); at = r.End()) {
    if (r.type == kBStoreContainer) WalkStoreEntries(stream, r.body, std::min(r.End(), groupEnd), delay);
    if (r.length > groupEnd - r.body) break;
  }
}

void BlipCollector::WalkWordData(ByteSource* data) {
  const uint64_t size = data->Size();
  uint64_t offset = 0;
  uint8_t h[kPicfHeaderSize];
  // A descriptor's length and header size; some writers start each one at
  // a multiple of four, so the next may follow a few bytes on.
  const auto isDescriptor = [&](uint64_t at) {
    return at <= size && size - at >= kPicfHeaderSize && data->ReadAt(at, h, sizeof h) &&
           U16(h + 4) == kPicfHeaderSize && U32(h) >= kPicfHeaderSize && U32(h) <= size - at;
  };
  for (;;) {
    if (!isDescriptor(offset)) {
      offset = (offset + 3) / 4 * 4;
      if (!isDescriptor(offset)) return;
    }
    const uint32_t total = U32(h);
    const uint64_t end = offset + total;
    uint64_t at = offset + kPicfHeaderSize;
    if (U16(h + 6) == kPicfShapeFile) {
      uint8_t nameLength = 0;
      if (at >= end || !data->ReadAt(at, &nameLength, 1)) return;
      at += 1 + nameLength;
    }
    Record shape;
    if (ReadRecord(data, at, end, &shape) && shape.type == kSpContainer && shape.length <= end - shape.body)
      WalkStoreEntries(data, shape.End(), end, nullptr);
    offset = end;
  }
}

BlipReader::BlipReader(const BlipPicture& picture, std::vector<char>* scratch)
    : picture_(picture), scratch_(*scratch) {
  if (picture.bitmapHeader) {
    head_ = "BM";
    Put32(head_, static_cast<uint32_t>(picture.size));
    Put32(head_, 0);
    Put32(head_, picture.dibPixelsAt);
  } else if (picture.placeable) {
    Put32(head_, kPlaceableKey);
    Put16(head_, 0);
    for (int16_t b : picture.bounds) Put16(head_, static_cast<uint16_t>(b));
    Put16(head_, picture.inch);
    Put32(head_, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < head_.size(); i += 2) sum ^= U16(reinterpret_cast<const uint8_t*>(head_.data() + i));
    Put16(head_, sum);
  }
}

BlipReader::~BlipReader() {
  if (inflating_) inflateEnd(&z_);
}

int64_t BlipReader::Read(char* out, size_t want, Fault* fault) {
  if (picture_.damage) {
    *fault = Fault::Data;
    return -1;
  }
  size_t done = 0;
  if (headDone_ < head_.size()) {
    const size_t n = std::min(want, head_.size() - headDone_);
    std::memcpy(out, head_.data() + headDone_, n);
    headDone_ += n;
    done = n;
  }
  if (done == want) return static_cast<int64_t>(done);
  if (!picture_.compressed) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want - done, picture_.length - storedDone_));
    if (n > 0 && !picture_.source->ReadAt(picture_.offset + storedDone_, out + done, n)) {
      *fault = Fault::Read;
      return -1;
    }
    storedDone_ += n;
    return static_cast<int64_t>(done + n);
  }
  if (!inflating_) {
    if (inflateInit2(&z_, 15 + 32) != Z_OK) {
      *fault = Fault::Data;
      return -1;
    }
    inflating_ = true;
  }
  z_.next_out = reinterpret_cast<Bytef*>(out + done);
  z_.avail_out = static_cast<uInt>(want - done);
  while (z_.avail_out > 0 && !streamEnded_) {
    if (z_.avail_in == 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(scratch_.size(), picture_.length - storedDone_));
      if (n == 0) break;  // cut short: the length check names it
      if (!picture_.source->ReadAt(picture_.offset + storedDone_, scratch_.data(), n)) {
        *fault = Fault::Read;
        return -1;
      }
      storedDone_ += n;
      z_.next_in = reinterpret_cast<Bytef*>(scratch_.data());
      z_.avail_in = static_cast<uInt>(n);
    }
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) streamEnded_ = true;
    else if (r != Z_OK && r != Z_BUF_ERROR) {
      *fault = Fault::Data;
      return -1;
    }
  }
  return static_cast<int64_t>(want - z_.avail_out);
}

}  // namespace pelmora
