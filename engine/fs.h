// The file system, on Windows and elsewhere, with UTF-16 paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif
bool IsPathSeparator(char16_t c);  // "\" and "/" on Windows, "/" elsewhere

bool FileExists(const std::u16string& path);       // a folder does not count
bool DirectoryExists(const std::u16string& path);
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
std::u16string FullPath(const std::u16string& path);  // relative paths count from the current folder

// The files in folder (and, when recursive, in every folder below it), in
// no particular order; symbolic links to files count. False when a folder
// could not be read; what was read stays in files.
bool ListFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>* files);

// Creates the folder with every missing parent; an existing folder is fine.
// Throws EngineError when it cannot.
void ForceDirectories(const std::u16string& path);

// Bytes available to the user on drive "L:\"; 0 when the query fails.
int64_t GetDriveFreeSpace(char16_t driveLetter);
// Bytes available on the volume that will hold path (its nearest existing
// ancestor, UNC paths included); 0 when the query fails.
int64_t GetFreeSpaceFor(const std::u16string& path);
// The text that names the target's volume in the not-enough-space box.
std::u16string VolumeLabelFor(const std::u16string& path);

// The names of the plain files directly in folder (no folders, no links);
// empty when it cannot be read.
std::vector<std::u16string> ListFileNames(const std::u16string& folder);

// Removes the file only if no process, this one included, holds it open
// (on Windows: no open handle; elsewhere: no lock, as temporary files are
// locked while written). True when it was removed.
bool RemoveFileIfUnused(const std::u16string& path);

int64_t TickCountMs();

}  // namespace pelmora
