// One walk over the workbook stream's record headers finds the pieces;
// nothing of a picture is read until it is collected. Header and footer
// pictures are known by the UIDs of their store, like the drawing group's;
// a background has none, so two are the same picture when their bytes are.
#include "documents/excel_sheet_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "errors.h"

namespace pelmora {
namespace {

constexpr uint16_t kBiffContinue = 0x003C;
constexpr uint16_t kBiffBkHim = 0x00E9;
constexpr uint16_t kBiffHFPicture = 0x0866;

// HFPicture: the future-record header (12 bytes), a byte of flags and a
// reserved one, then its piece of the drawing data.
constexpr size_t kHFPictureHead = 14;
constexpr size_t kHFPictureFlags = 12;
constexpr uint8_t kHFDrawingGroup = 0x02;  // a drawing group, with the picture store; else one drawing's shapes
constexpr uint8_t kHFContinue = 0x04;      // goes on with the data of the HFPicture before

// BkHim: image format, reserved, image length, then the image.
constexpr size_t kBkHimHead = 8;
constexpr uint16_t kBkHimBitmap = 0x0009;  // a DIB
constexpr uint16_t kBkHimNative = 0x000E;  // the picture's own file

// Each piece and each picture kept apart costs a few bytes: a real
// workbook's records of up to 8 KiB reach gigabytes, and its sheets
// thousands, long before these.
constexpr size_t kMaxPieces = 500000;
constexpr size_t kMaxParts = 100000;
constexpr char16_t kTooFragmented[] = u"工作簿的页眉页脚图片或工作表背景过于零碎";

constexpr size_t kCompareBlock = 64 << 10;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

// The kind of a background kept in its own format, by its first bytes;
// false for a kind this program does not write.
bool NativeKind(ByteSource* s, uint64_t length, BlipKind* kind) {
  uint8_t head[8];
  if (length < sizeof head || !s->ReadAt(0, head, sizeof head)) return false;
  if (std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) *kind = BlipKind::Png;
  else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) *kind = BlipKind::Jpeg;
  else return false;
  return true;
}

// CRC-32 of the first length bytes; false when they cannot be read.
bool Checksum(ByteSource* s, uint64_t length, std::vector<uint8_t>& block, uint32_t* crc) {
  uLong c = crc32(0L, Z_NULL, 0);
  for (uint64_t at = 0; at < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), length - at));
    if (!s->ReadAt(at, block.data(), n)) return false;
    c = crc32(c, block.data(), static_cast<uInt>(n));
    at += n;
  }
  *crc = static_cast<uint32_t>(c);
  return true;
}

bool SameBytes(ByteSource* a, ByteSource* b, uint64_t length, std::vector<uint8_t>& blockA,
               std::vector<uint8_t>& blockB) {
  for (uint64_t at = 0; at < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(blockA.size(), length - at));
    if (!a->ReadAt(at, blockA.data(), n) || !b->ReadAt(at, blockB.data(), n)) return false;
    if (std::memcmp(blockA.data(), blockB.data(), n) != 0) return false;
    at += n;
  }
  return true;
}

}  // namespace

ExcelSheetPictures::ExcelSheetPictures(ByteSource* book) : book_(book) {
  // Where the data of a Continue record, or of an HFPicture going on, belongs;
  // null while what goes on is not kept (a drawing's shapes).
  JoinedSource* target = nullptr;
  // What the record before began or went on with: its data may go on.
  enum class Open { Nothing, HeaderFooter, Background } open = Open::Nothing;
  const auto append = [&](uint64_t offset, uint64_t length) {
    if (!target || length == 0) return;
    target->Add(offset, length);
    if (++pieces_ > kMaxPieces) throw EngineError(kTooFragmented);
  };
  const auto newPart = [&]() {
    if (headerFooterGroups_.size() + backgrounds_.size() >= kMaxParts) throw EngineError(kTooFragmented);
    return std::make_unique<JoinedSource>(book_);
  };
  const uint64_t size = book_->Size();
  uint8_t h[4];
  for (uint64_t at = 0; book_->ReadAt(at, h, sizeof h);) {
    const uint16_t type = U16(h), length = U16(h + 2);
    const uint64_t body = at + sizeof h;
    if (length > size - body) break;  // nothing after it can be found
    uint8_t head[kBkHimHead];
    if (type == kBiffHFPicture && length >= kHFPictureHead) {
      uint8_t flags = 0;
      if (!book_->ReadAt(body + kHFPictureFlags, &flags, 1)) break;
      if (!(flags & kHFContinue) || open != Open::HeaderFooter) {
        target = nullptr;
        if (flags & kHFDrawingGroup) {
          headerFooterGroups_.push_back(newPart());
          target = headerFooterGroups_.back().get();
        }
      }
      open = Open::HeaderFooter;
      append(body + kHFPictureHead, length - kHFPictureHead);
    } else if (type == kBiffBkHim && length >= kBkHimHead && book_->ReadAt(body, head, sizeof head)) {
      Background b;
      b.data = newPart();
      b.format = U16(head);
      b.length = U32(head + 4);
      backgrounds_.push_back(std::move(b));
      target = backgrounds_.back().data.get();
      open = Open::Background;
      append(body + kBkHimHead, length - kBkHimHead);
    } else if (type == kBiffContinue && open != Open::Nothing) {
      append(body, length);
    } else {
      target = nullptr;
      open = Open::Nothing;
    }
    at = body + length;
  }
}

void ExcelSheetPictures::Collect(BlipCollector& blips) {
  for (const auto& group : headerFooterGroups_) blips.WalkDrawingGroup(group.get(), 0, group->Size(), nullptr);

  struct Taken {
    JoinedSource* data;
    uint64_t length;
    uint32_t crc;
  };
  std::vector<Taken> taken;
  std::vector<uint8_t> block(kCompareBlock), other(kCompareBlock);
  uint64_t number = 0;
  for (const Background& b : backgrounds_) {
    ByteSource* data = b.data.get();
    BlipKind kind = BlipKind::Dib;
    if (b.format == kBkHimNative) {
      if (!NativeKind(data, std::min<uint64_t>(b.length, data->Size()), &kind)) continue;
    } else if (b.format != kBkHimBitmap) {
      continue;  // no other format is known
    }
    // Known by its place among the distinct backgrounds; no store UID is
    // ever these bytes.
    uint8_t key[16] = {'b', 'a', 'c', 'k', 'g', 'r', 'o', 'u', 'n', 'd'};
    for (int i = 0; i < 6; ++i) key[10 + i] = static_cast<uint8_t>(number >> (8 * i));
    if (b.length > data->Size()) {  // the collector names it damaged
      blips.AddBarePicture(key, data, 0, b.length, kind);
      ++number;
      continue;
    }
    uint32_t crc = 0;
    if (!Checksum(data, b.length, block, &crc)) continue;  // the stream's read fault ends the document
    const bool seen = std::any_of(taken.begin(), taken.end(), [&](const Taken& t) {
      return t.crc == crc && t.length == b.length && SameBytes(t.data, b.data.get(), b.length, block, other);
    });
    if (seen) continue;
    taken.push_back({b.data.get(), b.length, crc});
    blips.AddBarePicture(key, data, 0, b.length, kind);
    ++number;
  }
}

std::vector<std::unique_ptr<ByteSource>> ExcelSheetPictures::TakeSources() {
  std::vector<std::unique_ptr<ByteSource>> sources;
  for (auto& group : headerFooterGroups_) sources.push_back(std::move(group));
  for (Background& b : backgrounds_) sources.push_back(std::move(b.data));
  headerFooterGroups_.clear();
  backgrounds_.clear();
  return sources;
}

}  // namespace pelmora
