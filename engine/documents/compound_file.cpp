// Opening a compound file for libolecf through the document's file, read
// through a window that grows while the library reads on (it asks for one
// 512-byte sector at a time, and a read per sector would dominate the copy).
#include "documents/compound_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "documents/little_endian.h"

#ifdef _WIN32
// libolecf built for Windows declares none of its file-I/O-handle calls
// (it keeps libbfio inside); the library has them all the same.
extern "C" {
typedef intptr_t libbfio_handle_t;
typedef intptr_t libbfio_error_t;
int libbfio_handle_initialize(libbfio_handle_t** handle, intptr_t* io_handle,
                              int (*free_io_handle)(intptr_t**, libbfio_error_t**),
                              int (*clone_io_handle)(intptr_t**, intptr_t*, libbfio_error_t**),
                              int (*open)(intptr_t*, int, libbfio_error_t**), int (*close)(intptr_t*, libbfio_error_t**),
                              ssize_t (*read)(intptr_t*, uint8_t*, size_t, libbfio_error_t**),
                              ssize_t (*write)(intptr_t*, const uint8_t*, size_t, libbfio_error_t**),
                              off64_t (*seek_offset)(intptr_t*, off64_t, int, libbfio_error_t**),
                              int (*exists)(intptr_t*, libbfio_error_t**), int (*is_open)(intptr_t*, libbfio_error_t**),
                              int (*get_size)(intptr_t*, size64_t*, libbfio_error_t**), uint8_t flags,
                              libbfio_error_t** error);
int libbfio_handle_free(libbfio_handle_t** handle, libbfio_error_t** error);
int libolecf_file_open_file_io_handle(libolecf_file_t* file, libbfio_handle_t* file_io_handle, int access_flags,
                                      libolecf_error_t** error);
}
constexpr uint8_t kIoHandleManaged = 0x01;
#else
#include <libbfio.h>
constexpr uint8_t kIoHandleManaged = LIBBFIO_FLAG_IO_HANDLE_MANAGED;
#endif

namespace pelmora {
namespace {

constexpr size_t kWindow = 1 << 20;
constexpr size_t kSmallestWindow = 4 << 10;

// The document's file as libolecf reads it: by seek and read, through a
// window over the file's positional reads.
class WindowedFile {
 public:
  explicit WindowedFile(ReadOnlyFile& file) : file_(file), size_(file.Size()) {}
  WindowedFile(const WindowedFile&) = delete;
  WindowedFile& operator=(const WindowedFile&) = delete;

  bool IsOpen() const { return size_ >= 0; }

  // libolecf sizes its tables by the header's counts before it reads them:
  // counts no file of this size can hold would have it reserve gigabytes.
  bool HeaderCountsFit() {
    uint8_t h[76];
    if (file_.ReadAt(0, h, sizeof h) != static_cast<int64_t>(sizeof h)) return false;
    const uint32_t shift = ReadU16LE(h + 30);
    if ((shift != 9 && shift != 12) || ReadU16LE(h + 32) != 6) return false;
    const uint64_t sectors = static_cast<uint64_t>(size_) >> shift;
    return ReadU32LE(h + 44) <= sectors && ReadU32LE(h + 64) <= sectors && ReadU32LE(h + 72) <= sectors;
  }
  int64_t Size() const { return size_; }

  // The directory check reads through here, around the window libolecf uses.
  bool ReadExactly(uint64_t offset, void* out, size_t size) {
    return file_.ReadAt(static_cast<int64_t>(offset), out, size) == static_cast<int64_t>(size);
  }

  int64_t Seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : 0;
    if (offset < -base) return -1;
    pos_ = base + offset;
    return pos_;
  }

  int64_t Read(uint8_t* out, size_t size) {
    if (pos_ >= size_) return 0;
    size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), size_ - pos_));
    if (size >= kWindow) {  // large reads go straight through
      const int64_t n = file_.ReadAt(pos_, out, size);
      if (n > 0) pos_ += n;
      return n;
    }
    if (pos_ < windowStart_ || pos_ + static_cast<int64_t>(size) > windowStart_ + static_cast<int64_t>(windowLength_)) {
      // A window right after the last one means reading on: it grows. A
      // jump (the walk from record to record) starts small again.
      const bool onward = pos_ == windowStart_ + static_cast<int64_t>(windowLength_);
      fill_ = onward ? std::min(fill_ * 2, kWindow) : kSmallestWindow;
      window_.resize(kWindow);
      const size_t want = std::max(fill_, size);  // never less than asked for: the library takes short reads as errors
      const int64_t n =
          file_.ReadAt(pos_, window_.data(), static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), size_ - pos_)));
      if (n < 0) return -1;
      windowStart_ = pos_;
      windowLength_ = static_cast<size_t>(n);
      size = std::min(size, windowLength_);
    }
    std::memcpy(out, window_.data() + (pos_ - windowStart_), size);
    pos_ += static_cast<int64_t>(size);
    return static_cast<int64_t>(size);
  }

 private:
  ReadOnlyFile& file_;
  int64_t size_ = -1;
  int64_t pos_ = 0;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  size_t windowLength_ = 0;
  size_t fill_ = kSmallestWindow;
};

class WholeFile : public ByteSource {
 public:
  explicit WholeFile(WindowedFile& file) : file_(file) {}
  uint64_t Size() const override { return static_cast<uint64_t>(file_.Size()); }
  bool ReadAt(uint64_t offset, void* out, size_t size) override { return file_.ReadExactly(offset, out, size); }

 private:
  WindowedFile& file_;
};

WindowedFile* Of(intptr_t* io) { return reinterpret_cast<WindowedFile*>(io); }

int FreeIo(intptr_t** io, libbfio_error_t**) {
  delete Of(*io);
  *io = nullptr;
  return 1;
}
int CloneIo(intptr_t**, intptr_t*, libbfio_error_t**) { return -1; }  // one reader, never copied
int OpenIo(intptr_t* io, int, libbfio_error_t**) { return Of(io)->IsOpen() ? 1 : -1; }
int CloseIo(intptr_t*, libbfio_error_t**) { return 0; }
ssize_t ReadIo(intptr_t* io, uint8_t* buffer, size_t size, libbfio_error_t**) {
  return static_cast<ssize_t>(Of(io)->Read(buffer, size));
}
ssize_t WriteIo(intptr_t*, const uint8_t*, size_t, libbfio_error_t**) { return -1; }
off64_t SeekIo(intptr_t* io, off64_t offset, int whence, libbfio_error_t**) {
  return static_cast<off64_t>(Of(io)->Seek(offset, whence));
}
int ExistsIo(intptr_t* io, libbfio_error_t**) { return Of(io)->IsOpen() ? 1 : 0; }
int IsOpenIo(intptr_t* io, libbfio_error_t**) { return Of(io)->IsOpen() ? 1 : 0; }
int SizeIo(intptr_t* io, size64_t* size, libbfio_error_t**) {
  *size = static_cast<size64_t>(Of(io)->Size());
  return 1;
}

}  // namespace

CompoundFile::CompoundFile(ReadOnlyFile& file) {
  auto* io = new WindowedFile(file);
  if (!io->IsOpen() || !io->HeaderCountsFit()) {
    delete io;
    return;
  }
  WholeFile whole(*io);
  check_ = CheckCompoundFile(whole);
  if (!check_.readable) {
    delete io;
    return;
  }
  libbfio_handle_t* handle = nullptr;
  // Managed: the handle deletes io when it is freed.
  if (libbfio_handle_initialize(&handle, reinterpret_cast<intptr_t*>(io), FreeIo, CloneIo, OpenIo, CloseIo, ReadIo,
                                WriteIo, SeekIo, ExistsIo, IsOpenIo, SizeIo, kIoHandleManaged, nullptr) != 1) {
    delete io;
    return;
  }
  io_ = reinterpret_cast<intptr_t*>(handle);
  if (libolecf_file_initialize(&file_, nullptr) != 1) return;
  if (libolecf_file_open_file_io_handle(file_, handle, LIBOLECF_OPEN_READ, nullptr) != 1)
    libolecf_file_free(&file_, nullptr);
}

CompoundFile::~CompoundFile() {
  if (file_) {
    libolecf_file_close(file_, nullptr);
    libolecf_file_free(&file_, nullptr);
  }
  if (io_) {
    libbfio_handle_t* handle = reinterpret_cast<libbfio_handle_t*>(io_);
    libbfio_handle_free(&handle, nullptr);
  }
}

}  // namespace pelmora
