// The signatures that tell the containers apart.
#include "documents/document_kind.h"

#include <cstring>

namespace pelmora {
namespace {

const unsigned char kZipLocalHeader[4] = {0x50, 0x4B, 0x03, 0x04};
const unsigned char kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

Container ContainerOf(const unsigned char* head, size_t size) {
  if (size >= sizeof kZipLocalHeader && std::memcmp(head, kZipLocalHeader, sizeof kZipLocalHeader) == 0)
    return Container::Zip;
  if (size >= sizeof kCompoundFile && std::memcmp(head, kCompoundFile, sizeof kCompoundFile) == 0)
    return Container::Compound;
  return Container::Unknown;
}

Container ContainerOfFile(ReadOnlyFile& file) {
  unsigned char head[8];
  const int64_t got = file.ReadAt(0, head, sizeof head);
  return got < 0 ? Container::Unknown : ContainerOf(head, static_cast<size_t>(got));
}

}  // namespace pelmora
