#include "documents/document_kind.h"

#include <cstring>

#include "fs/paths.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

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

Container SniffContainer(const std::u16string& path) {
  unsigned char head[8];
  size_t got = 0;
#ifdef _WIN32
  HANDLE h = CreateFileW(SystemPathW(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Container::Unknown;
  DWORD n = 0;
  if (ReadFile(h, head, sizeof head, &n, nullptr)) got = n;
  CloseHandle(h);
#else
  FILE* f = std::fopen(U16ToUtf8(path).c_str(), "rbe");
  if (!f) return Container::Unknown;
  got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
#endif
  return ContainerOf(head, got);
}

}  // namespace pelmora
