// Folder listings and the removal of a file nobody holds: FindFirstFileW
// over the system form of the path on Windows, std::filesystem and POSIX
// calls elsewhere.
#include "fs/listings.h"

#include <filesystem>
#include <system_error>

#include "fs/paths.h"
#include "fs/native_path.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace pelmora {
namespace {

#ifdef _WIN32
// Calls take(name, attributes) for every entry of the folder but "." and
// "..". False when the folder cannot be read.
template <typename Take>
bool ForEachEntry(const std::u16string& folder, Take take) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(W(SystemPath(folder) + u"\\*"), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
    if (name != u"." && name != u"..") take(name, found.dwFileAttributes);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}
#endif

}  // namespace

bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files) {
#ifdef _WIN32
  // Folders are walked through the system form, which std::filesystem does
  // not know; linked folders are not entered, so no link makes a loop.
  bool complete = true;
  std::vector<std::u16string> pending{folder};
  while (!pending.empty()) {
    const std::u16string at = pending.back();
    pending.pop_back();
    complete &= ForEachEntry(at, [&](const std::u16string& name, DWORD attributes) {
      const std::u16string path = JoinPath(at, name);
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        files->push_back(path);
      else if (recursive && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        pending.push_back(path);
    });
  }
  return complete;
#else
  std::error_code ec;
  bool complete = true;
  const auto take = [&](const fs::directory_entry& entry) {
    std::error_code probe;
    if (entry.is_regular_file(probe)) files->push_back(FromNative(entry.path()));
  };
  // Errors are counted, not thrown: one unreadable sub-folder does not hide the rest.
  if (recursive) {
    fs::recursive_directory_iterator it(NativePath(folder), fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  } else {
    fs::directory_iterator it(NativePath(folder), fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  }
  if (ec) complete = false;
  return complete;
#endif
}

std::vector<std::u16string> ListFileNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
#ifdef _WIN32
  ForEachEntry(folder, [&](const std::u16string& name, DWORD attributes) {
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
