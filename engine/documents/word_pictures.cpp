// A Word document's pictures: the File Information Block at the start of the
// WordDocument stream names the table stream and the offset of the drawing
// group (with the picture store) in it; pictures in the line sit in Data.
#include "documents/little_endian.h"
#include "documents/picture_walks.h"
#include "errors.h"

namespace pelmora {
namespace {

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kWordEncrypted = 0x0100;
constexpr uint16_t kWordObfuscated = 0x8000;
constexpr uint16_t kWordTable1 = 0x0200;  // the table stream is 1Table, else 0Table
constexpr size_t kFibBaseSize = 32;
constexpr size_t kDggInfoPair = 50;  // fcDggInfo/lcbDggInfo among the FIB's offset-length pairs

}  // namespace

void WalkWordPictures(CompoundStreams& streams, ByteSource* word, BlipCollector& blips) {
  uint8_t base[kFibBaseSize + 2];
  if (!word->ReadAt(0, base, sizeof base) || ReadU16LE(base) != kWordIdent) return;
  const uint16_t flags = ReadU16LE(base + 0x0A);
  if (flags & (kWordEncrypted | kWordObfuscated)) throw EngineError(kDocumentEncrypted);
  // The FIB's parts each start with their count; the offset-length pairs come last.
  uint64_t at = kFibBaseSize;
  uint8_t count[2];
  if (!word->ReadAt(at, count, 2)) return;
  at += 2 + uint64_t{ReadU16LE(count)} * 2;
  if (!word->ReadAt(at, count, 2)) return;
  at += 2 + uint64_t{ReadU16LE(count)} * 4;
  if (!word->ReadAt(at, count, 2) || ReadU16LE(count) <= kDggInfoPair) return;
  at += 2 + kDggInfoPair * 8;
  uint8_t pair[8];
  if (!word->ReadAt(at, pair, sizeof pair)) return;
  ByteSource* table = streams.Stream(flags & kWordTable1 ? "1Table" : "0Table");
  if (table && ReadU32LE(pair + 4) > 0) blips.WalkDrawingGroup(table, ReadU32LE(pair), ReadU32LE(pair + 4), word);
  if (ByteSource* data = streams.Stream("Data")) blips.WalkWordData(data);
}

}  // namespace pelmora
