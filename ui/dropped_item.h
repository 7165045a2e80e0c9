// What a dropped path names: a folder, a file named like an Office document,
// another file, or nothing usable. Links are followed; network paths count.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace pelmora {

enum class DroppedKind { None, Folder, OfficeNamed, OtherFile };

// The path of one dropped item, however long; empty when there is none.
std::wstring DroppedFileAt(HDROP drop, UINT index);

// The "\\?\" form of an absolute path ("\\?\UNC\server\share\..." for a
// network path), so that long paths reach the file system uncut. Empty for a
// path that is not absolute: such a path names nothing here.
std::wstring LongFormPath(const std::wstring& path);

bool IsExistingFile(const std::wstring& path);    // a folder does not count
bool IsExistingFolder(const std::wstring& path);

bool HasShortcutExtension(const std::wstring& path);  // ".lnk"

DroppedKind ClassifyDroppedItem(const std::wstring& path);

// The path up to and including its last separator, or up to the drive colon
// when there is none; empty when it has neither.
std::wstring FolderPartOf(const std::wstring& path);

}  // namespace pelmora
