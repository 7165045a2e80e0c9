// Files for the tests: a private temporary folder and small documents built
// here, entry by entry.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::test {

struct ZipItem {
  std::string name;
  std::string data;
  bool stored = false;  // kept uncompressed, so the test can damage it in place
};

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void WriteZip(const std::wstring& path, const std::vector<ZipItem>& items);
// A document too large to build in memory: every entry stored, each either
// its data or that many zero bytes, streamed to the file.
struct LargeItem {
  std::string name;
  std::string data;
  uint32_t zeros = 0;
};
void WriteLargeZip(const std::wstring& path, const std::vector<LargeItem>& items);
void WriteBytes(const std::wstring& path, const std::string& data);
std::string ReadBytes(const std::wstring& path);
bool FileThere(const std::wstring& path);
// Removes the folder with everything in it; a missing one is fine.
void RemoveFolder(const std::wstring& path);
bool FolderThere(const std::wstring& path);
// Names of the files in a folder, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
// Bytes that do not compress to nothing.
std::string Noise(size_t n, unsigned seed);

}  // namespace pelmora::test
