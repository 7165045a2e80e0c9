// The read-only file's platform code: a Win32 handle shared for reading
// only, or a plain descriptor read with pread.
#include "fs/read_only_file.h"

#include <algorithm>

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

#ifdef _WIN32
namespace {
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

// The share mode admits other readers but refuses writers, so this open also fails while someone
// already has the file open for writing.
ReadOnlyFile::ReadOnlyFile(const std::u16string& path)
    : handle_(reinterpret_cast<intptr_t>(CreateFileW(SystemPathW(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
  LARGE_INTEGER size;
  // size_ keeps its -1 unless both the open and the size query succeed, and IsOpen tests size_,
  // not the handle.
  if (H(handle_) != INVALID_HANDLE_VALUE && GetFileSizeEx(H(handle_), &size)) size_ = size.QuadPart;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (H(handle_) != INVALID_HANDLE_VALUE) CloseHandle(H(handle_));
}

// Each read carries its own offset, so readers of one object don't depend on a shared file
// position.
int64_t ReadOnlyFile::ReadAt(int64_t offset, void* out, size_t size) {
  char* to = static_cast<char*>(out);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const uint64_t o = static_cast<uint64_t>(offset) + done;
    // The 64-bit offset goes in as two halves: 5 GiB (0x140000000) gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(o);
    at.OffsetHigh = static_cast<DWORD>(o >> 32);
    DWORD n = 0;
    // ReadFile counts in 32 bits, so a larger request is split: 3 GiB takes three reads of 1 GiB.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    // With an explicit offset, reading at or past the end fails with ERROR_HANDLE_EOF; that is a
    // short result, not an error.
    if (!ReadFile(H(handle_), to + done, want, &n, &at))
      return GetLastError() == ERROR_HANDLE_EOF ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += n;
  }
  return static_cast<int64_t>(done);
}

#else

ReadOnlyFile::ReadOnlyFile(const std::u16string& path) : handle_(open(U16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC)) {
  // This moves the descriptor's position to the end, which pread ignores; a failed lseek gives -1,
  // so the file counts as not open.
  if (handle_ >= 0) size_ = lseek(static_cast<int>(handle_), 0, SEEK_END);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

int64_t ReadOnlyFile::ReadAt(int64_t offset, void* out, size_t size) {
  char* to = static_cast<char*>(out);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(static_cast<int>(handle_), to + done, size - done,
                            static_cast<off_t>(offset + static_cast<int64_t>(done)));
    // A signal arrived before any byte was read, so the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

#endif

bool ReadHeadExclusively(const std::u16string& path, unsigned char* head, size_t want, size_t* size) {
#ifdef _WIN32
  HANDLE h = CreateFileW(SystemPathW(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const bool ok = ReadFile(h, head, static_cast<DWORD>(want), &got, nullptr) != 0;
  CloseHandle(h);
  *size = got;
  return ok;
#else
  // No share modes here: an exclusive advisory lock is the nearest thing,
  // and it fails while any other process holds a lock on the file.
  const int fd = open(U16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes a held lock fail at once instead of waiting; the loop is then skipped and size
  // comes back 0.
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
  size_t got = 0;
  while (ok && got < want) {
    const ssize_t n = read(fd, head + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // The end of the file leaves ok true: 10 bytes with want 16 give size 10.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);  // also drops the lock
  *size = got;
  return ok;
#endif
}

}  // namespace pelmora
