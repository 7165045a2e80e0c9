// Folder listings and the removal of a file nobody holds: FindFirstFileW
// over the system form of the path on Windows, POSIX calls (and
// std::filesystem for the plain names of one folder) elsewhere.
#include "fs/listings.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "fs/paths.h"
#include "fs/native_path.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace pelmora {
namespace {

std::atomic<ListingFault> listingFault{nullptr};

// The error a test makes the next read of folder fail with, or 0.
int InjectedFault(const std::u16string& folder, size_t entriesRead) {
  const ListingFault fault = listingFault.load();
  return fault ? fault(folder, entriesRead) : 0;
}

#ifdef _WIN32
// Calls take(name, attributes, reparse tag) for every entry of the folder
// but "." and "..". False when the folder cannot be read, or its listing
// ends with any error but the end of the list.
template <typename Take>
bool ForEachEntry(const std::u16string& folder, Take take) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(W(SystemPath(folder) + u"\\*"), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive has no "."
  size_t read = 0;
  DWORD error = ERROR_NO_MORE_FILES;
  for (;;) {
    ++read;
    const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
    if (name != u"." && name != u"..") take(name, found.dwFileAttributes, found.dwReserved0);
    if (const int fault = InjectedFault(folder, read)) {
      error = static_cast<DWORD>(fault);
      break;
    }
    if (!FindNextFileW(h, &found)) {
      error = GetLastError();
      break;
    }
  }
  FindClose(h);
  return error == ERROR_NO_MORE_FILES;
}
#else
// Calls take(name, d_type) for every entry of the folder but "." and "..".
// False when the folder cannot be opened, or readdir ends with an error.
template <typename Take>
bool ForEachEntry(const std::u16string& folder, Take take) {
  DIR* d = opendir(U16ToUtf8(folder).c_str());
  if (!d) return false;
  size_t read = 0;
  int error = 0;
  for (;;) {
    if (const int fault = InjectedFault(folder, read)) {
      error = fault;
      break;
    }
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) {
      error = errno;
      break;
    }
    ++read;
    const std::string name = e->d_name;
    if (name != "." && name != "..") take(Utf8ToU16(name), e->d_type);
  }
  closedir(d);
  return error == 0;
}
#endif

}  // namespace

void SetListingFaultForTests(ListingFault fault) { listingFault = fault; }

bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files,
               std::vector<std::u16string>* unreadable) {
  bool complete = true;
  std::vector<std::u16string> pending{folder};
  while (!pending.empty()) {
    const std::u16string at = pending.back();
    pending.pop_back();
#ifdef _WIN32
    // Folders are walked through the system form, which std::filesystem does
    // not know. Links and junctions (name surrogates) are passed over, so no
    // link makes a loop; a cloud folder's reparse point holds the folder
    // itself and is entered. A reparse point without its tag (Wine gives
    // none for a Unix link) is taken for a link.
    const bool read = ForEachEntry(at, [&](const std::u16string& name, DWORD attributes, DWORD tag) {
      const std::u16string path = JoinPath(at, name);
      const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag));
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        files->push_back(path);
      else if (recursive && !link)
        pending.push_back(path);
    });
#else
    const bool read = ForEachEntry(at, [&](const std::u16string& name, unsigned char type) {
      const std::u16string path = JoinPath(at, name);
      if (type == DT_REG) {
        files->push_back(path);
        return;
      }
      if (type != DT_LNK && type != DT_DIR && type != DT_UNKNOWN) return;
      // A link counts by what it names, but a linked folder is not entered.
      struct stat st;
      const std::string p = U16ToUtf8(path);
      if (type == DT_UNKNOWN && lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) type = DT_LNK;
      if (stat(p.c_str(), &st) != 0) return;
      if (S_ISREG(st.st_mode))
        files->push_back(path);
      else if (S_ISDIR(st.st_mode) && type != DT_LNK && recursive)
        pending.push_back(path);
    });
#endif
    if (!read) {
      complete = false;
      if (unreadable) unreadable->push_back(at);
    }
  }
  return complete;
}

std::vector<std::u16string> ListFileNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
#ifdef _WIN32
  ForEachEntry(folder, [&](const std::u16string& name, DWORD attributes, DWORD) {
    if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) names.push_back(name);
  });
#else
  std::error_code ec;
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && !it->is_symlink(typeError)) names.push_back(FromNative(it->path().filename()));
  }
#endif
  return names;
}

bool RemoveFileIfUnused(const std::u16string& path) {
#ifdef _WIN32
  // Opening with no sharing fails while anyone else has the file open; the
  // file goes when this handle closes.
  HANDLE h = CreateFileW(SystemPathW(path), DELETE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
#else
  const std::string p = U16ToUtf8(path);
  const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held, named;
  // A writer holds its lock from creation to the move; the name must still
  // be the file that was locked.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(p.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISREG(named.st_mode))
    removed = unlink(p.c_str()) == 0;
  close(fd);
  return removed;
#endif
}

}  // namespace pelmora
