// A presentation's pictures: its Pictures stream holds the store's BLIPs
// one after the other.
#include "documents/little_endian.h"
#include "documents/picture_walks.h"
#include "errors.h"

namespace pelmora {
namespace {

// The CurrentUserAtom's headerToken in the Current User stream, after its
// record header and its size field.
constexpr uint64_t kCurrentUserTokenAt = 12;
constexpr uint32_t kEncryptedToken = 0xF3D1C4DF;

}  // namespace

void WalkPresentationPictures(CompoundStreams& streams, BlipCollector& blips) {
  // The token tells an encrypted presentation, whether or not its summary
  // is encrypted too.
  uint8_t token[4];
  ByteSource* user = streams.Stream("Current User");
  if (user && user->ReadAt(kCurrentUserTokenAt, token, sizeof token) && ReadU32LE(token) == kEncryptedToken)
    throw EngineError(kDocumentEncrypted);
  if (streams.Has("EncryptedSummary")) throw EngineError(kDocumentEncrypted);
  if (ByteSource* pictures = streams.Stream("Pictures")) blips.WalkBlipSequence(pictures);
}

}  // namespace pelmora
