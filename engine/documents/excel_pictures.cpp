// A workbook's pictures: the drawing group among the BIFF records of the
// workbook's globals, split over a record and its continuations.
#include <memory>

#include "documents/little_endian.h"
#include "documents/excel_sheet_pictures.h"
#include "documents/picture_walks.h"
#include "errors.h"

namespace pelmora {
namespace {

constexpr uint16_t kBiffEof = 0x000A;
constexpr uint16_t kBiffFilePass = 0x002F;
constexpr uint16_t kBiffContinue = 0x003C;
constexpr uint16_t kBiffDrawingGroup = 0x00EB;
// Pieces of a drawing group kept apart at most: each costs a few bytes, and
// a real workbook's records of up to 8 KiB reach gigabytes long before this.
constexpr size_t kMaxDrawingGroupPieces = 500000;
constexpr char16_t kTooFragmented[] = u"工作簿的绘图数据过于零碎";

}  // namespace

void WalkWorkbookPictures(CompoundStreams& streams, ByteSource* book, BlipCollector& blips) {
  auto joined = std::make_unique<JoinedSource>(book);
  JoinedSource* drawingGroup = joined.get();
  streams.Keep(std::move(joined));
  bool inGroup = false;
  uint8_t h[4];
  for (uint64_t at = 0; book->ReadAt(at, h, sizeof h);) {
    const uint16_t type = ReadU16LE(h), length = ReadU16LE(h + 2);
    if (type == kBiffFilePass) throw EngineError(kDocumentEncrypted);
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
  if (drawingGroup->Size() > 0) blips.WalkDrawingGroup(drawingGroup, 0, drawingGroup->Size(), nullptr);
  // Then what the sheets show besides their drawings.
  ExcelSheetPictures sheets(book);
  sheets.Collect(blips);
  for (auto& source : sheets.TakeSources()) streams.Keep(std::move(source));
}

}  // namespace pelmora
