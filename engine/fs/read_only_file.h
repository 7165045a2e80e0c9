// A file opened once for reading, with one sharing rule everywhere: others
// may read it too, but not write it, while it is open. Documents are read
// through this, by position, from several readers of the same file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::u16string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return size_ >= 0; }
  // The length when opened; -1 when it could not be opened.
  int64_t Size() const { return size_; }
  // Up to size bytes at offset; fewer only at the end of the file; -1 on a
  // read error.
  int64_t ReadAt(int64_t offset, void* out, size_t size);

 private:
  intptr_t handle_;  // Windows: the HANDLE; elsewhere the descriptor
  int64_t size_ = -1;
};

// Opens with no sharing at all (elsewhere than Windows: an exclusive
// advisory lock, which fails while any other process holds a lock on the
// file) and reads up to want bytes from the start into head; false when the
// open or the read fails. Nothing stays open.
bool ReadHeadExclusively(const std::u16string& path, unsigned char* head, size_t want, size_t* size);

}  // namespace pelmora
