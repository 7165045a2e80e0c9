// File ids: GetFileInformationByHandle on Windows, stat elsewhere.
#include "fs/file_id.h"

#include <set>

#include "fs/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include "text/text.h"
#endif

namespace pelmora {

std::optional<FileId> FileIdOf(const std::u16string& path) {
#ifdef _WIN32
  // Backup semantics open folders too; every sharing mode is allowed, so a
  // document open in Word still answers.
  HANDLE h = CreateFileW(SystemPathW(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return std::nullopt;
  FileId id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
#else
  struct stat st;
  if (stat(U16ToUtf8(path).c_str(), &st) != 0) return std::nullopt;
  FileId id;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  return id;
#endif
}

std::vector<bool> FirstMentions(const std::vector<std::u16string>& paths) {
  std::vector<bool> first(paths.size(), true);
  std::set<FileId> seen;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::optional<FileId> id = FileIdOf(paths[i]);
    if (id) first[i] = seen.insert(*id).second;
  }
  return first;
}

}  // namespace pelmora
