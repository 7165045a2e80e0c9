// A presentation's pictures: its Pictures stream holds the store's BLIPs
// one after the other.
#include "documents/picture_walks.h"
#include "errors.h"

namespace pelmora {

void WalkPresentationPictures(CompoundStreams& streams, BlipCollector& blips) {
  if (streams.Has("EncryptedSummary")) throw EngineError(kDocumentEncrypted);
  if (ByteSource* pictures = streams.Stream("Pictures")) blips.WalkBlipSequence(pictures);
}

}  // namespace pelmora
