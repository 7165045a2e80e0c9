#include "dropped_item.h"

#include "fs/paths.h"
#include "documents/office_file.h"
#include "text/text.h"
#include "wide.h"

namespace pelmora {
namespace {

bool IsDriveAbsolute(const std::wstring& p) {
  return p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' &&
         IsPathSeparator(p[2]);
}

// The attributes of what the path finally names: a symbolic link or junction
// is opened, which lands on its target, and the target's attributes count.
DWORD AttributesFollowingLinks(const std::wstring& path) {
  std::wstring longForm = LongFormPath(path);
  if (longForm.empty()) return INVALID_FILE_ATTRIBUTES;
  DWORD attrs = GetFileAttributesW(longForm.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return attrs;
  // No access asked for, so a program holding the target exclusively does not stop this.
  HANDLE h = CreateFileW(longForm.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;  // a dangling link names nothing
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool EndsWithNoCase(const std::wstring& s, const wchar_t* suffix) { return EndsWithNoCaseAscii(U(s), U(suffix)); }

}  // namespace

std::wstring DroppedFileAt(HDROP drop, UINT index) {
  UINT length = DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return {};
  std::wstring path(static_cast<size_t>(length) + 1, L'\0');
  UINT got = DragQueryFileW(drop, index, &path[0], length + 1);
  path.resize(got <= length ? got : length);
  return path;
}

std::wstring LongFormPath(const std::wstring& path) {
  // Only paths that name their drive or server: a dropped path never counts
  // from the current folder, so one that would is refused, not completed.
  std::wstring p = path;
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  const bool absolute = (p.size() > 2 && p[0] == L'\\' && p[1] == L'\\') || IsDriveAbsolute(p);
  return absolute ? W(SystemPath(U(path))) : std::wstring();
}

bool IsExistingFile(const std::wstring& path) {
  DWORD a = AttributesFollowingLinks(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const std::wstring& path) {
  DWORD a = AttributesFollowingLinks(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasShortcutExtension(const std::wstring& path) { return EndsWithNoCase(path, L".lnk"); }

DroppedKind ClassifyDroppedItem(const std::wstring& path) {
  DWORD a = AttributesFollowingLinks(path);
  if (a == INVALID_FILE_ATTRIBUTES) return DroppedKind::None;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return DroppedKind::Folder;
  return HasOfficeExtension(U(path)) ? DroppedKind::OfficeNamed : DroppedKind::OtherFile;
}

std::wstring FolderPartOf(const std::wstring& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return path.substr(0, i);
  size_t colon = path.find(L':');
  return colon == std::wstring::npos ? std::wstring() : path.substr(0, colon + 1);
}

}  // namespace pelmora
