// What a folder holds, and removing a file only when no one holds it open.
#pragma once
#include <string>
#include <vector>

namespace pelmora {

// The files in folder (and, when recursive, in every folder below it), in
// no particular order; symbolic links to files count. Folders that are
// links or junctions are not entered (no loops, nothing counted twice);
// other reparse points, such as the on-demand folders of cloud storage,
// are folders like any other. False when a folder could not be read, or
// its listing broke off before its end: such folders are added to
// unreadable (when given), and what was read stays in files.
bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files,
               std::vector<std::u16string>* unreadable = nullptr);

// For tests: asked before every read of a folder's next entry, with the
// folder and how many entries were read from it so far; a non-zero answer
// makes that read fail with this error code (Windows: a system error code,
// ERROR_NO_MORE_FILES being the normal end; elsewhere an errno value).
// Null (the default): the system answers.
using ListingFault = int (*)(const std::u16string& folder, size_t entriesRead);
void SetListingFaultForTests(ListingFault fault);

// The names of the plain files directly in folder (no folders, no links);
// empty when it cannot be read.
std::vector<std::u16string> ListFileNames(const std::u16string& folder);

// Removes the file only if no process, this one included, holds it open
// (on Windows: no open handle; elsewhere: no lock, as temporary files are
// locked while written). True when it was removed.
bool RemoveFileIfUnused(const std::u16string& path);

}  // namespace pelmora
