// The quick gate for a document path: the right extension, nobody else has
// it open, and it starts like a ZIP archive with entries.
#include "office_file.h"

#include <array>
#include <cstring>

#include "fs.h"
#include "text.h"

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

const std::array<const char16_t*, 3> kOfficeExtensions = {u".docx", u".xlsx", u".pptx"};
const unsigned char kLocalHeaderSignature[4] = {0x50, 0x4B, 0x03, 0x04};

// Opens with no sharing and reads the first four bytes; false when either fails.
bool ReadSignatureExclusively(const std::u16string& path, unsigned char (&head)[4]) {
#ifdef _WIN32
  HANDLE h = CreateFileW(SystemPathW(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const bool ok = ReadFile(h, head, 4, &got, nullptr) && got == 4;
  CloseHandle(h);
  return ok;
#else
  // No share modes here: an exclusive advisory lock is the nearest thing,
  // and it fails while any other process holds a lock on the file.
  const int fd = open(U16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
  size_t got = 0;
  while (ok && got < 4) {
    const ssize_t n = read(fd, head + got, 4 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else got += static_cast<size_t>(n);
  }
  close(fd);  // also drops the lock
  return ok;
#endif
}

}  // namespace

bool IsOfficeFile(const std::u16string& path) {
  const std::u16string p = TrimControlAndBlank(path);
  if (p.empty() || !FileExists(p)) return false;
  if (!HasOfficeExtension(p)) return false;
  unsigned char head[4];
  return ReadSignatureExclusively(p, head) && std::memcmp(head, kLocalHeaderSignature, 4) == 0;
}

bool HasOfficeExtension(const std::u16string& path) {
  for (const char16_t* e : kOfficeExtensions)
    if (EndsWithNoCaseAscii(path, e)) return true;
  return false;
}

}  // namespace pelmora
