// What a folder holds, and removing a file only when no one holds it open.
#pragma once
#include <string>
#include <vector>

namespace pelmora {

// The files in folder (and, when recursive, in every folder below it), in
// no particular order; symbolic links to files count. False when a folder
// could not be read; what was read stays in files.
bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files);

// The names of the plain files directly in folder (no folders, no links);
// empty when it cannot be read.
std::vector<std::u16string> ListFileNames(const std::u16string& folder);

// Removes the file only if no process, this one included, holds it open
// (on Windows: no open handle; elsewhere: no lock, as temporary files are
// locked while written). True when it was removed.
bool RemoveFileIfUnused(const std::u16string& path);

}  // namespace pelmora
