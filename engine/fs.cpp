// The file system behind UTF-16 paths: the W functions on Windows, POSIX
// calls on UTF-8 paths elsewhere. Folder creation and path arithmetic go
// through std::filesystem; free space needs the platform.
#include "fs.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "errors.h"
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace pelmora {
namespace {

#ifdef _WIN32
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
fs::path NativePath(const std::u16string& s) { return fs::path(std::wstring(W(s))); }
std::u16string FromNative(const fs::path& p) {
  const std::wstring w = p.wstring();
  return std::u16string(reinterpret_cast<const char16_t*>(w.data()), w.size());
}
#else
fs::path NativePath(const std::u16string& s) { return fs::path(U16ToUtf8(s)); }
std::u16string FromNative(const fs::path& p) { return Utf8ToU16(p.string()); }
#endif

bool StartsWithDriveLetter(const std::u16string& path) {
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z'));
}

// The path itself if it exists, else its closest existing parent; the free
// space and the volume of a folder still to be created are those of it.
fs::path NearestExistingAncestor(const std::u16string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(NativePath(path), ec);
  if (ec) p = NativePath(path);
  for (;;) {
    if (fs::exists(p, ec)) return p;
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) return p;
    p = parent;
  }
}

// Why a folder could not be made, in words the user knows.
std::u16string CreationFailureReason(const fs::path& failed, std::error_code ec) {
  std::error_code ignored;
  if (fs::exists(failed, ignored) && !fs::is_directory(failed, ignored)) return u"已有同名文件";
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return u"拒绝访问";
  if (ec == std::errc::read_only_file_system) return u"磁盘只读";
  if (ec == std::errc::no_space_on_device) return u"磁盘空间不足";
  if (ec == std::errc::filename_too_long) return u"路径过长";
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::no_such_device) return u"驱动器或上级路径不存在";
  return u"错误代码 " + ToU16(ec.value());
}

}  // namespace

bool IsPathSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u'/';
#else
  return c == u'/';
#endif
}

bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
#ifdef _WIN32
  // A file symbolic link carries no directory bit, so it counts as a file.
  const DWORD attrs = GetFileAttributesW(W(path));
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st;
  return stat(U16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

bool DirectoryExists(const std::u16string& path) {
  if (path.empty()) return false;
#ifdef _WIN32
  const DWORD attrs = GetFileAttributesW(W(path));
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st;
  return stat(U16ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kPathSeparator + name;
}

std::u16string FullPath(const std::u16string& path) {
  if (path.empty()) return path;
#ifdef _WIN32
  DWORD needed = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring buf(needed, L'\0');
  const DWORD got = GetFullPathNameW(W(path), needed, buf.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  buf.resize(got);
  return std::u16string(reinterpret_cast<const char16_t*>(buf.data()), buf.size());
#else
  std::error_code ec;
  const fs::path p = fs::absolute(NativePath(path), ec);
  return ec ? path : FromNative(p);
#endif
}

bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files) {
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
}

void ForceDirectories(const std::u16string& path) {
  if (path.empty()) throw EngineError(u"无法创建文件夹：路径为空");
  const fs::path target = NativePath(FullPath(path));
  std::error_code ec;
  if (fs::is_directory(target, ec)) return;
  fs::create_directories(target, ec);
  if (!ec && fs::is_directory(target, ec)) return;
  // Another job of the same run may have made it meanwhile.
  std::error_code again;
  if (fs::is_directory(target, again)) return;
  // Name the first part of the path that could not be made, which is what
  // the user has to fix (a missing drive, a file in the way, no rights).
  fs::path failed = target;
  std::error_code probe;
  for (fs::path p = target; !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p, probe)) break;
    failed = p;
    if (p.parent_path() == p) break;
  }
  throw EngineError(u"无法创建文件夹：" + path + u"（" + CreationFailureReason(failed, ec) + u"）");
}

int64_t GetDriveFreeSpace(char16_t driveLetter) {
#ifdef _WIN32
  const wchar_t root[] = {static_cast<wchar_t>(driveLetter), L':', L'\\', L'\0'};
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(root, &available, nullptr, nullptr)) return 0;
  return static_cast<int64_t>(available.QuadPart);
#else
  (void)driveLetter;  // no drive letters here
  return 0;
#endif
}

int64_t GetFreeSpaceFor(const std::u16string& path) {
  if (path.empty()) return 0;
  const fs::path existing = NearestExistingAncestor(path);
#ifdef _WIN32
  const std::wstring w = existing.wstring();
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(w.c_str(), volume, MAX_PATH + 1)) return 0;
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(volume, &available, nullptr, nullptr)) return 0;
  return static_cast<int64_t>(available.QuadPart);
#else
  struct statvfs st;
  if (statvfs(existing.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
#endif
}

std::u16string VolumeLabelFor(const std::u16string& path) {
  if (StartsWithDriveLetter(path)) return path.substr(0, 1);
  if (path.empty()) return path;
  const fs::path existing = NearestExistingAncestor(path);
#ifdef _WIN32
  const std::wstring w = existing.wstring();
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(w.c_str(), volume, MAX_PATH + 1)) return FromNative(existing.root_path());
  const std::wstring v(volume);
  return std::u16string(reinterpret_cast<const char16_t*>(v.data()), v.size());
#else
  // The mount point: climb while the parent lies on the same device.
  struct stat st;
  if (stat(existing.c_str(), &st) != 0) return FromNative(existing);
  fs::path mount = existing;
  for (;;) {
    const fs::path parent = mount.parent_path();
    struct stat pst;
    if (parent.empty() || parent == mount || stat(parent.c_str(), &pst) != 0 || pst.st_dev != st.st_dev) break;
    mount = parent;
  }
  return FromNative(mount);
#endif
}

std::vector<std::u16string> ListFileNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && !it->is_symlink(typeError)) names.push_back(FromNative(it->path().filename()));
  }
  return names;
}

bool RemoveFileIfUnused(const std::u16string& path) {
#ifdef _WIN32
  // Opening with no sharing fails while anyone else has the file open; the
  // file goes when this handle closes.
  HANDLE h = CreateFileW(W(path), DELETE, 0, nullptr, OPEN_EXISTING,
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

int64_t TickCountMs() {
#ifdef _WIN32
  return static_cast<int64_t>(GetTickCount64());
#else
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

}  // namespace pelmora
