// A document read as a ZIP archive through libzip. The file is opened here,
// not by libzip, so that other writers are kept out while readers are not.
// Entries are written through a fixed buffer into a temporary file that
// replaces the final name only once its length and CRC-32 are right.
#include "archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "compound_document.h"
#include "document_kind.h"
#include "errors.h"
#include "final_names.h"
#include "fs.h"
#include "leftovers.h"
#include "media_folder.h"
#include "odf_manifest.h"
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

constexpr size_t kCopyBufferSize = 1 << 20;
// A block that takes longer than this to read and write is halved, down to
// the smallest block; a quick one doubles again.
constexpr int64_t kSlowBlockMs = 40;
constexpr size_t kSmallestBlock = 64 << 10;
constexpr uint8_t kHostMsDos = 0;

#ifdef _WIN32
// Every path this file hands the system is a file's path: the document, a
// temporary file, a picture. All go in their long-path form.
SystemPathW W(const std::u16string& path) { return SystemPathW(path); }
#endif

// Why an entry could not be written, as the tail of the error message.
enum class Fault { Crc, Length, Data, Encrypted, Method, Read, CreateTemp, Write, Replace };

struct FaultText {
  Fault fault;
  const char16_t* lead;    // what happened to the entry
  const char16_t* reason;  // in brackets after the entry's name
};
const FaultText kFaultTexts[] = {
    {Fault::Crc, u"图片文件已损坏：", u"CRC 校验失败"},
    {Fault::Length, u"图片文件已损坏：", u"数据长度与记录不符"},
    {Fault::Data, u"图片文件已损坏：", u"压缩数据无法解开"},
    {Fault::Encrypted, u"无法提取图片文件：", u"文件已加密"},
    {Fault::Method, u"无法提取图片文件：", u"不支持的压缩方式"},
    {Fault::Read, u"无法读取图片文件：", u"读取文档失败"},
    {Fault::CreateTemp, u"无法写入图片文件：", u"无法在保存文件夹中创建文件"},
    {Fault::Write, u"无法写入图片文件：", u"写入失败，磁盘可能已满"},
    {Fault::Replace, u"无法写入图片文件：", u"无法替换同名文件，它可能正被使用、只读或是一个文件夹"},
};

[[noreturn]] void Fail(Fault fault, const std::u16string& entryName) {
  for (const FaultText& t : kFaultTexts)
    if (t.fault == fault) throw EngineError(t.lead + entryName + u"（" + t.reason + u"）");
  throw EngineError(u"无法提取图片文件：" + entryName);
}

Fault FaultOfZipError(int code) {
  switch (code) {
    case ZIP_ER_CRC: return Fault::Crc;
    case ZIP_ER_INCONS: return Fault::Length;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return Fault::Data;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return Fault::Encrypted;
    case ZIP_ER_COMPNOTSUPP: return Fault::Method;
    default: return Fault::Read;
  }
}

std::u16string OpenFailureReason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP: return u"找不到 ZIP 目录结尾记录";
    case ZIP_ER_INCONS: return u"ZIP 目录已损坏";
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN: return u"无法打开文件，它可能正被其它程序使用";
    case ZIP_ER_MEMORY: return u"内存不足";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return u"读取文件失败";
    default: return u"ZIP 错误 " + ToU16(code);
  }
}

// A libzip source over the document, opened so other writers are denied
// but readers are not. nullptr with zipError set when it cannot be opened.
zip_source_t* OpenSource(const std::u16string& path, zip_error_t* error) {
#ifdef _WIN32
  HANDLE h = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    zip_error_set(error, ZIP_ER_OPEN, 0);
    return nullptr;
  }
  zip_source_t* src = zip_source_win32handle_create(h, 0, -1, error);
  if (!src) CloseHandle(h);
  return src;
#else
  FILE* f = std::fopen(U16ToUtf8(path).c_str(), "rbe");
  if (!f) {
    zip_error_set(error, ZIP_ER_OPEN, errno);
    return nullptr;
  }
  zip_source_t* src = zip_source_filep_create(f, 0, -1, error);
  if (!src) std::fclose(f);
  return src;
#endif
}

// Opens the archive read-only. The source (and with it the file) is closed
// by libzip once the archive is discarded, or here when opening fails.
zip_t* OpenArchive(const std::u16string& path, int* errorCode) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* za = nullptr;
  if (zip_source_t* src = OpenSource(path, &error)) {
    // Without ZIP_CHECKCONS: it refuses whole documents whose local headers
    // differ from the directory in harmless fields (dates); every written
    // entry is checked against its recorded length and CRC-32 instead.
    za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za) zip_source_free(src);
  }
  *errorCode = zip_error_code_zip(&error);
  zip_error_fini(&error);
  return za;
}

#ifndef _WIN32
// iconv from charset to UTF-16; strict fails on the first bad sequence,
// otherwise each bad byte becomes U+FFFD.
bool Iconv(const std::string& raw, const char* charset, bool strict, std::u16string* out) {
  iconv_t cd = iconv_open("UTF-16LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  std::vector<char> in(raw.begin(), raw.end());
  char* inPtr = in.data();
  size_t inLeft = in.size();
  std::vector<char> buf(raw.size() * 4 + 16);
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const size_t produced = buf.size() - outLeft;
    for (size_t i = 0; i + 1 < produced; i += 2)
      out->push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[i]) |
                                           (static_cast<unsigned char>(buf[i + 1]) << 8)));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (strict) {
      ok = false;
      break;
    }
    out->push_back(u'\uFFFD');  // EILSEQ or a sequence cut short at the end
    ++inPtr;
    --inLeft;
  }
  iconv_close(cd);
  return ok;
}
#endif

#ifdef _WIN32
FILETIME ToFileTime(std::time_t t) {
  ULARGE_INTEGER u;
  u.QuadPart = (static_cast<uint64_t>(t) + 11644473600ULL) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = u.LowPart;
  ft.dwHighDateTime = u.HighPart;
  return ft;
}
#endif

// The temporary file an entry is written into before it takes its name. It
// stays held from creation until it has its name or is removed, so that the
// leftover clean-up of another job never takes it: on Windows through its
// handle, which lets others only rename or delete it; elsewhere through a
// lock on a second descriptor that outlives the writing one.
class TempFile {
 public:
  TempFile(const std::u16string& folder, std::mt19937_64& gen) {
    for (int attempt = 0; attempt < 16 && !IsOpen(); ++attempt) {
      path_ = JoinPath(folder, TempFileName(gen()));
#ifdef _WIN32
      handle_ = CreateFileW(W(path_), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
      if (handle_ == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
#else
      fd_ = open(U16ToUtf8(path_).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        if (errno != EEXIST) break;
        continue;
      }
      // A clean-up may have taken the name in the moment before the lock:
      // then it is gone or about to go, and another name is tried.
      if (!LockedAndStillNamed()) {
        close(fd_);
        fd_ = -1;
      }
#endif
    }
  }
  ~TempFile() {
#ifdef _WIN32
    Release();
    if (!kept_ && !path_.empty()) DeleteFileW(W(path_));
#else
    Close();
    // Removed while still locked, so no clean-up sees it unlocked first.
    if (!kept_ && !path_.empty()) unlink(U16ToUtf8(path_).c_str());
    Release();
#endif
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool IsOpen() const {
#ifdef _WIN32
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return fd_ >= 0;
#endif
  }

  bool Write(const char* data, size_t size) {
    while (size > 0) {
#ifdef _WIN32
      DWORD done = 0;
      if (!WriteFile(handle_, data, static_cast<DWORD>(size), &done, nullptr) || done == 0) return false;
#else
      const ssize_t done = write(fd_, data, size);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
#endif
      data += done;
      size -= static_cast<size_t>(done);
    }
    return true;
  }

  // Creation and last-write time on Windows, modification time elsewhere.
  void SetTimes(std::time_t mtime) {
    if (mtime <= 0) return;
#ifdef _WIN32
    const FILETIME ft = ToFileTime(mtime);
    SetFileTime(handle_, &ft, nullptr, &ft);
#else
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = mtime;
    times[1].tv_nsec = 0;
    futimens(fd_, times);
#endif
  }

  // Ends the writing; a late write error shows here. The file stays held.
  bool Close() {
#ifdef _WIN32
    // The handle is the hold; it is closed once the file has its name.
    return handle_ != INVALID_HANDLE_VALUE;
#else
    bool ok = true;
    if (fd_ >= 0) ok = close(fd_) == 0;
    fd_ = -1;
    return ok;
#endif
  }

  // Moves the closed file to finalPath. Without replace an existing name is
  // left alone (Taken), atomically, so two writers never take one name; with
  // it, the file there is replaced unless mayReplace(finalPath) says no.
  // Once placed it is no longer ours to remove.
  template <typename MayReplace>
  PlaceResult Place(const std::u16string& finalPath, bool replace, MayReplace mayReplace) {
#ifdef _WIN32
    // Windows itself refuses to replace a file that is open, the document included.
    (void)mayReplace;
    if (!MoveFileExW(W(path_), W(finalPath), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
      const DWORD error = GetLastError();
      return !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? PlaceResult::Taken
                                                                                      : PlaceResult::Failed;
    }
#else
    const std::string from = U16ToUtf8(path_), to = U16ToUtf8(finalPath);
    if (replace) {
      if (!mayReplace(finalPath) || rename(from.c_str(), to.c_str()) != 0) return PlaceResult::Failed;
    } else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return PlaceResult::Taken;
      if (errno != EINVAL && errno != ENOSYS) return PlaceResult::Failed;
      // A file system without the no-replace move: a hard link is just as
      // exclusive; without links either, look first.
      if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
      } else {
        if (errno == EEXIST) return PlaceResult::Taken;
        struct stat st;
        if (lstat(to.c_str(), &st) == 0) return PlaceResult::Taken;
        if (rename(from.c_str(), to.c_str()) != 0) return PlaceResult::Failed;
      }
    }
#endif
    kept_ = true;
    Release();
    return PlaceResult::Placed;
  }

 private:
  void Release() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
#endif
  }

#ifndef _WIN32
  bool LockedAndStillNamed() {
    struct stat held, named;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || fstat(fd_, &held) != 0 || lstat(U16ToUtf8(path_).c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      return false;
    lockFd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    return lockFd_ >= 0;
  }
#endif

  std::u16string path_;
  bool kept_ = false;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
  int lockFd_ = -1;  // shares the lock of fd_ and keeps it after fd_ is closed
#endif
};

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// An entry's uncompressed bytes. Deflated data, nearly every entry of an
// Office document, is read raw in large blocks and inflated here: through
// libzip it would be read 8 KiB at a time and its CRC-32 computed twice.
// Other methods go through libzip's own decompressors.
class EntryReader {
 public:
  // inflater: a raw-deflate stream set up once and reset for every entry;
  // rawBuffer: compressed data between reads. Both outlive the reader.
  EntryReader(z_stream* inflater, std::vector<char>* rawBuffer) : raw_(*rawBuffer), z_(*inflater) {}
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  bool Open(zip_t* za, zip_uint64_t index, int32_t method, Fault* fault) {
    const bool deflated = method == ZIP_CM_DEFLATE;
    file_.reset(zip_fopen_index(za, index, deflated || method == ZIP_CM_STORE ? ZIP_FL_COMPRESSED : 0));
    if (!file_) {
      *fault = FaultOfZipError(zip_error_code_zip(zip_get_error(za)));
      return false;
    }
    if (deflated) {
      if (inflateReset(&z_) != Z_OK) {
        *fault = Fault::Data;
        return false;
      }
      z_.avail_in = 0;
      inflating_ = true;
    }
    return true;
  }

  // Up to want bytes into out: the count, 0 at the end of the data, or -1
  // with fault set. Compressed data that stops short just ends early; the
  // caller's length check names it.
  int64_t Read(char* out, size_t want, Fault* fault) {
    if (!inflating_) {
      const zip_int64_t n = zip_fread(file_.get(), out, want);
      if (n < 0) *fault = FaultOfZipError(zip_error_code_zip(zip_file_get_error(file_.get())));
      return n < 0 ? -1 : n;
    }
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(want);
    while (z_.avail_out > 0 && !streamEnded_) {
      if (z_.avail_in == 0 && !inputEnded_) {
        // About as much as is wanted out, so a slow source keeps blocks short
        // too; never tiny, or a stream that inflates to little would crawl.
        const size_t rawWant = std::min(std::max(want, kSmallestBlock), raw_.size());
        const zip_int64_t n = zip_fread(file_.get(), raw_.data(), rawWant);
        if (n < 0) {
          *fault = FaultOfZipError(zip_error_code_zip(zip_file_get_error(file_.get())));
          return -1;
        }
        inputEnded_ = n == 0;
        z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
        z_.avail_in = static_cast<uInt>(n);
      }
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        streamEnded_ = true;
      } else if (r == Z_BUF_ERROR) {
        if (inputEnded_) break;  // nothing more will come
      } else if (r != Z_OK) {
        *fault = Fault::Data;
        return -1;
      }
    }
    return static_cast<int64_t>(want - z_.avail_out);
  }

 private:
  std::unique_ptr<zip_file_t, ZipFileCloser> file_;
  std::vector<char>& raw_;
  z_stream& z_;
  bool inflating_ = false;
  bool inputEnded_ = false;
  bool streamEnded_ = false;
};

// An OpenDocument whose entries its password encrypts holds them as
// ordinary entries of encrypted bytes: its manifest says so, and such a
// document is refused before anything is written. A ZIP archive without a
// manifest is read as it is.
void RefuseByManifest(zip_t* za, const std::u16string& path) {
  const zip_int64_t index = zip_name_locate(za, kOdfManifestName, 0);
  if (index < 0) return;
  ManifestCheck check;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    const Fault fault = FaultOfZipError(zip_error_code_zip(zip_get_error(za)));
    check.finding = fault == Fault::Encrypted ? ManifestFinding::Encrypted : ManifestFinding::Unreadable;
  } else {
    check = CheckOdfManifest([&](char* out, size_t want) -> int64_t { return zip_fread(file.get(), out, want); });
  }
  const std::u16string reason = ManifestRefusal(check);
  if (!reason.empty()) throw EngineError(u"无法打开文档：" + path + u"（" + reason + u"）");
}

// A picture's next block, its faults told as the archive's own.
int64_t ReadPicture(BlipReader& reader, char* out, size_t want, Fault* fault) {
  BlipReader::Fault f = BlipReader::Fault::None;
  const int64_t n = reader.Read(out, want, &f);
  if (n < 0) *fault = f == BlipReader::Fault::Data ? Fault::Data : Fault::Read;
  return n;
}

}  // namespace

// How an entry is stored, read once with the directory: every look at an
// entry's record makes libzip convert its DOS time again.
struct EntryStorage {
  int32_t method = ZIP_CM_STORE;
  bool encrypted = false;
};

struct Archive::Impl {
  zip_t* za = nullptr;
  std::unique_ptr<CompoundDocument> compound;  // instead of za, for a compound file
  std::vector<ArchiveEntry> entries;
  std::vector<EntryStorage> storage;
  // Made on the first extraction, reused for every entry.
  std::vector<char> buffer;
  std::vector<char> rawBuffer;
  z_stream inflater{};
  bool prepared = false;  // the buffers, the inflater and the name generator are made
  // Names of temporary files; seeded once, a fresh seed per entry costs more
  // than writing a small picture.
  std::mt19937_64 tempNames;

  bool PrepareExtraction() {
    if (prepared) return true;
    buffer.resize(kCopyBufferSize);
    rawBuffer.resize(kCopyBufferSize);
    std::random_device seed;
    tempNames.seed((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ static_cast<uint64_t>(TickCountMs()));
    prepared = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
    return prepared;
  }
#ifndef _WIN32
  // The document itself. Windows refuses to replace it while it is open;
  // elsewhere a picture of the same name extracted beside it would.
  dev_t sourceDevice = 0;
  ino_t sourceInode = 0;
  bool IsSource(const std::u16string& path) const {
    struct stat st;
    return sourceInode != 0 && stat(U16ToUtf8(path).c_str(), &st) == 0 && st.st_dev == sourceDevice &&
           st.st_ino == sourceInode;
  }
#endif

  ~Impl() {
    if (prepared) inflateEnd(&inflater);
    if (za) zip_discard(za);
  }
};

bool Archive::IsValid(const std::u16string& path) {
  // A compound file's header, allocation tables and directory, as a ZIP
  // archive's directory: damage in the streams shows when they are read.
  if (SniffContainer(path) == Container::Compound) return CompoundDocument::IsValid(path);
  int code = 0;
  zip_t* za = OpenArchive(path, &code);
  if (!za) return false;
  zip_discard(za);
  return true;
}

Archive::Archive(const std::u16string& path) : impl_(new Impl) {
#ifndef _WIN32
  struct stat source;
  if (stat(U16ToUtf8(path).c_str(), &source) == 0) {
    impl_->sourceDevice = source.st_dev;
    impl_->sourceInode = source.st_ino;
  }
#endif
  if (SniffContainer(path) == Container::Compound) {
    OpenCompound(path);
    return;
  }
  int code = 0;
  impl_->za = OpenArchive(path, &code);
  if (!impl_->za) throw EngineError(u"无法打开文档：" + path + u"（" + OpenFailureReason(code) + u"）");

  const zip_int64_t count = zip_get_num_entries(impl_->za, 0);
  const unsigned codePage = LegacyNameCodePage();
  impl_->entries.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  impl_->storage.reserve(impl_->entries.capacity());
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(impl_->za, index, ZIP_FL_ENC_RAW);
    // Read strictly, libzip turns a name without the UTF-8 flag into UTF-8
    // from CP437 and leaves a flagged one alone: equal texts mean flagged
    // (or plain ASCII, where the two readings agree anyway).
    const char* strict = zip_get_name(impl_->za, index, ZIP_FL_ENC_STRICT);
    zip_stat_t st;
    if (!raw || !strict || zip_stat_index(impl_->za, index, 0, &st) != 0)
      throw EngineError(u"无法打开文档：" + path + u"（ZIP 目录已损坏）");
    const std::string rawName(raw);
    ArchiveEntry e;
    e.name = DecodeEntryName(rawName, rawName == strict, codePage);
    // A ZIP64 size past the signed range is a lie; kept at the top of the
    // range it still fails the free-space check and the length check.
    e.size = !(st.valid & ZIP_STAT_SIZE) ? 0
             : st.size > static_cast<zip_uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<int64_t>(st.size);
    e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    e.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    e.isDirectory = !rawName.empty() && (rawName.back() == '/' || rawName.back() == '\\');
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(impl_->za, index, 0, &opsys, &attributes) == 0) {
      e.madeByHost = opsys;
      e.externalAttributes = attributes;
    }
    impl_->entries.push_back(std::move(e));
    EntryStorage storage;
    if (st.valid & ZIP_STAT_COMP_METHOD) storage.method = st.comp_method;
    storage.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    impl_->storage.push_back(storage);
  }
  RefuseByManifest(impl_->za, path);
}

void Archive::OpenCompound(const std::u16string& path) {
  try {
    impl_->compound = std::make_unique<CompoundDocument>(path);
  } catch (const CompoundStructureError& e) {
    throw EngineError(u"无法打开文档：" + path + u"（" + e.reason + u"）");
  } catch (const EngineError& e) {
    throw EngineError(u"无法打开文档：" + path + u"（" + e.message() + u"）");
  }
  const std::vector<BlipPicture>& pictures = impl_->compound->Pictures();
  impl_->entries.reserve(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    ArchiveEntry e;
    e.name = BlipFileName(pictures[i], i + 1);
    e.size = static_cast<int64_t>(pictures[i].size);
    impl_->entries.push_back(std::move(e));
  }
}

Archive::~Archive() = default;

bool Archive::EntriesAreMedia() const { return impl_->compound != nullptr; }

int64_t Archive::Count() const { return static_cast<int64_t>(impl_->entries.size()); }

const ArchiveEntry& Archive::Entry(int64_t index) const { return impl_->entries.at(static_cast<size_t>(index)); }

std::u16string Archive::ExtractTo(int64_t index, const std::u16string& targetFolder, const std::u16string& fileName,
                                  const CopyListener& listener, FinalNames* names) {
  const ArchiveEntry& entry = Entry(index);
  // The job has checked the name already; this keeps every write inside the folder.
  const std::u16string nameProblem = FileNameProblem(fileName);
  if (!nameProblem.empty()) throw EngineError(u"图片文件名无法使用：" + entry.name + u"（" + nameProblem + u"）");
  if (!impl_->PrepareExtraction()) Fail(Fault::Data, entry.name);
  std::vector<char>& buffer = impl_->buffer;
  EntryReader in(&impl_->inflater, &impl_->rawBuffer);
  Fault fault = Fault::Read;
  // A compound document's picture comes through its own reader; everything
  // from here on is the same for both.
  std::unique_ptr<BlipReader> picture;
  if (impl_->compound) {
    const BlipPicture& p = impl_->compound->Pictures().at(static_cast<size_t>(index));
    if (p.damage) throw EngineError(u"图片文件已损坏：" + entry.name + u"（" + p.damage + u"）");
    picture = std::make_unique<BlipReader>(p, &impl_->rawBuffer);
  } else {
    const EntryStorage& storage = impl_->storage[static_cast<size_t>(index)];
    if (storage.encrypted) Fail(Fault::Encrypted, entry.name);
    if (!zip_compression_method_supported(storage.method, 0)) Fail(Fault::Method, entry.name);
    if (!in.Open(impl_->za, static_cast<zip_uint64_t>(index), storage.method, &fault)) Fail(fault, entry.name);
  }

  TempFile out(targetFolder, impl_->tempNames);
  if (!out.IsOpen()) Fail(Fault::CreateTemp, entry.name);

  const uint64_t expected = static_cast<uint64_t>(entry.size);
  uint64_t written = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  // The listener runs between blocks; on a slow disk or share the blocks get
  // smaller so that it still runs often enough to keep a window alive.
  size_t block = buffer.size();
  int64_t blockStart = TickCountMs();
  for (;;) {
    // Ask for one byte more than the record leaves, so longer data shows.
    const uint64_t left = expected - written;
    const size_t want = left >= block ? block : static_cast<size_t>(left) + 1;
    const int64_t n = picture ? ReadPicture(*picture, buffer.data(), want, &fault) : in.Read(buffer.data(), want, &fault);
    if (n < 0) Fail(fault, entry.name);
    if (n == 0) break;
    if (static_cast<uint64_t>(n) > left) Fail(Fault::Length, entry.name);
    if (!picture) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    if (!out.Write(buffer.data(), static_cast<size_t>(n))) Fail(Fault::Write, entry.name);
    written += static_cast<uint64_t>(n);
    const int64_t took = TickCountMs() - blockStart;
    if (took > kSlowBlockMs && block > kSmallestBlock) block /= 2;
    else if (took < kSlowBlockMs / 4 && block < buffer.size()) block *= 2;
    // A stop after the last block keeps the entry, whole by then.
    if (listener && !listener(static_cast<int64_t>(written)) && written < expected) throw CopyStopped{};
    blockStart = TickCountMs();
  }
  if (written != expected) Fail(Fault::Length, entry.name);
  if (!impl_->compound && static_cast<uint32_t>(crc) != entry.crc) Fail(Fault::Crc, entry.name);

  out.SetTimes(entry.mtime);
  if (!out.Close()) Fail(Fault::Write, entry.name);
#ifdef _WIN32
  const auto mayReplace = [](const std::u16string&) { return true; };
#else
  // Never the document itself, which a picture of the same name beside it would replace.
  const auto mayReplace = [this](const std::u16string& path) { return !impl_->IsSource(path); };
#endif
  FinalNames replaceAsTheWindowDoes;
  std::u16string taken;
  if (!TakeFinalName(targetFolder, fileName, names ? *names : replaceAsTheWindowDoes,
                     [&](const std::u16string& path, bool replace) { return out.Place(path, replace, mayReplace); },
                     &taken))
    Fail(Fault::Replace, entry.name);
  if (taken.empty()) return taken;  // skipped: the temporary file goes
  const std::u16string finalPath = JoinPath(targetFolder, taken);

#ifdef _WIN32
  // Only after the move: a read-only temporary file could not be renamed.
  if (entry.madeByHost == kHostMsDos) {
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    const DWORD attrs = entry.externalAttributes & 0xFF & kept;
    SetFileAttributesW(W(finalPath), attrs ? attrs : FILE_ATTRIBUTE_NORMAL);
  }
#else
  (void)kHostMsDos;
#endif
  return taken;
}

std::u16string DecodeEntryName(const std::string& raw, bool utf8Flag, unsigned codePage) {
  if (raw.empty()) return {};
  if (utf8Flag) return Utf8ToU16(raw);
#ifdef _WIN32
  const int n = MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
  if (n <= 0) return Utf8ToU16(raw);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), w.data(), n);
  return std::u16string(reinterpret_cast<const char16_t*>(w.data()), w.size());
#else
  std::u16string out;
  if (codePage == 0) {
    // No system code page here: UTF-8 when the bytes are UTF-8, else the
    // ZIP format's own CP437.
    if (Iconv(raw, "UTF-8", true, &out)) return out;
    codePage = 437;
  }
  const std::string charset = codePage == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
  if (Iconv(raw, charset.c_str(), false, &out)) return out;
  return Utf8ToU16(raw);
#endif
}

unsigned LegacyNameCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  return 0;
#endif
}

}  // namespace pelmora
