// A Word document's pictures: the File Information Block at the start of the
// WordDocument stream names the table stream and the offset of the drawing
// group (with the picture store of the floating pictures) in it; pictures in
// the line are found through the text's character runs (word_text_pictures).
#include "documents/picture_walks.h"
#include "documents/word_text_pictures.h"
#include "errors.h"

namespace pelmora {
namespace {

// fcDggInfo/lcbDggInfo, where the drawing group lies, among the FIB's offset-length pairs.
constexpr size_t kDggInfoPair = 50;

}  // namespace

// Floating pictures from the drawing group's store, then those in the line,
// in the text's order.
void WalkWordPictures(CompoundStreams& streams, ByteSource* word, BlipCollector& blips) {
  const WordFib fib = [&] {
    try {
      return WordFib(word);
    } catch (const EngineError&) {
      // A header that could not be read at all is the file's fault, not Word's.
      if (streams.AnyReadFailed()) throw CompoundStructureError(kCompoundStructureDamaged);
      throw;
    }
  }();
  ByteSource* table = streams.Stream(fib.TableIsOne() ? "1Table" : "0Table");
  uint32_t fc = 0, lcb = 0;
  if (table && fib.Pair(kDggInfoPair, &fc, &lcb) && lcb > 0) blips.WalkDrawingGroup(table, fc, lcb, word);
  WalkWordTextPictures(fib, word, table, streams.Stream("Data"), blips);
}

}  // namespace pelmora
