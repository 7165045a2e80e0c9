// The quick gate for a document path: the right extension, nobody else has
// it open, and it starts like a ZIP archive with entries or a compound file.
#include "documents/office_file.h"

#include <array>

#include "documents/document_kind.h"
#include "fs/paths.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

// In the order the open dialog lists them.
const std::array<const char16_t*, 12> kOfficeExtensions = {
    u".docx", u".xlsx", u".pptx",                       // Office Open XML
    u".doc",  u".xls",  u".ppt",                        // Office's binary formats
    u".wps",  u".et",   u".dps",                        // WPS, the same structure
    u".odt",  u".ods",  u".odp",                        // OpenDocument
};
constexpr size_t kHeadSize = 8;

// Opens with no sharing and reads up to the first eight bytes; false when
// the open or the read fails.
bool ReadHeadExclusively(const std::u16string& path, unsigned char (&head)[kHeadSize], size_t* size) {
#ifdef _WIN32
  HANDLE h = CreateFileW(SystemPathW(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const bool ok = ReadFile(h, head, kHeadSize, &got, nullptr) != 0;
  CloseHandle(h);
  *size = got;
  return ok;
#else
  // No share modes here: an exclusive advisory lock is the nearest thing,
  // and it fails while any other process holds a lock on the file.
  const int fd = open(U16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
  size_t got = 0;
  while (ok && got < kHeadSize) {
    const ssize_t n = read(fd, head + got, kHeadSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);  // also drops the lock
  *size = got;
  return ok;
#endif
}

}  // namespace

bool IsOfficeFile(const std::u16string& path) {
  const std::u16string p = TrimControlAndBlank(path);
  if (p.empty() || !FileExists(p)) return false;
  if (!HasOfficeExtension(p)) return false;
  unsigned char head[kHeadSize];
  size_t size = 0;
  // By content, whatever the name promises: Word saves a .docx as .doc at times.
  return ReadHeadExclusively(p, head, &size) && ContainerOf(head, size) != Container::Unknown;
}

bool HasOfficeExtension(const std::u16string& path) {
  for (const char16_t* e : kOfficeExtensions)
    if (EndsWithNoCaseAscii(path, e)) return true;
  return false;
}

std::u16string OfficeExtensionPatterns() {
  std::u16string patterns;
  for (const char16_t* e : kOfficeExtensions) {
    if (!patterns.empty()) patterns += u';';
    patterns += u'*';
    patterns += e;
  }
  return patterns;
}

}  // namespace pelmora
