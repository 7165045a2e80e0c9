// Where a document keeps its media, and which archive entries lie there.
#pragma once
#include <string>

namespace pelmora {

// The media folder of a ZIP document by the path's extension (ASCII case
// ignored): u"\\word\\media", u"\\xl\\media" or u"\\ppt\\media" for Office's and
// WPS's kinds, u"Pictures" for OpenDocument's; empty for any other extension.
std::u16string MediaFolderFor(const std::u16string& documentPath);

// The entry name read as a relative path ("/" and "\" separate, "." and ".."
// resolved without climbing above the root): true when its folder part ends
// with the media folder at a part boundary, case-sensitively.
bool IsInMediaFolder(const std::u16string& entryName, const std::u16string& mediaFolder);

// The part of the entry name after its last "/" or "\".
std::u16string BareName(const std::u16string& entryName);

// Empty when the bare name can be written as a file of its own on Windows;
// otherwise a short Chinese reason (reserved device name, bad character, ...).
std::u16string FileNameProblem(const std::u16string& bareName);

}  // namespace pelmora
