#include "fixtures.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "le_bytes.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace pelmora::test {
namespace {

#ifdef _WIN32
// Copying unit by unit loses nothing here, since wchar_t holds UTF-16 on Windows.
fs::path Native(const std::u16string& s) { return fs::path(std::wstring(s.begin(), s.end())); }
std::u16string FromNative(const fs::path& p) {
  const std::wstring w = p.wstring();
  return std::u16string(w.begin(), w.end());
}
#else
fs::path Native(const std::u16string& s) { return fs::path(U16ToUtf8(s)); }
std::u16string FromNative(const fs::path& p) { return Utf8ToU16(p.string()); }
#endif


// Searches pass the length 4, which keeps the closing zero of the array out of the match.
const char kCentralSignature[] = "PK\x01\x02";
const char kEndSignature[] = "PK\x05\x06";

// Reads from the 46-byte fixed part of a central directory record, with offsets counted from its
// signature. The caller must have checked that those 46 bytes lie inside the string.
CentralRecord ReadCentralRecord(const std::string& zip, size_t at) {
  CentralRecord r;
  r.offset = at;
  r.flags = Get16(zip, at + 8);
  r.method = Get16(zip, at + 10);
  r.crc = Get32(zip, at + 16);
  r.size = Get32(zip, at + 24);
  r.localOffset = Get32(zip, at + 42);
  return r;
}

// Throws after recording the failure, because the GoogleTest ASSERT macros cannot be used in a
// function that returns a value, and callers go on to write at the offsets found.
CentralRecord MustFind(const std::string& zip, const std::string& name) {
  CentralRecord r;
  if (!FindCentralRecord(zip, name, &r)) {
    ADD_FAILURE() << "fixture has no entry " << name;
    throw std::runtime_error("no such entry");
  }
  return r;
}

zip_flags_t NameFlags(NameFlag f) {
  switch (f) {
    case NameFlag::Utf8: return ZIP_FL_ENC_UTF_8;
    // Its CP437 mode would refuse bytes that happen to be valid UTF-8; the
    // flag a guess may set is taken off afterwards.
    case NameFlag::Legacy:
    case NameFlag::Guess: break;
  }
  return ZIP_FL_ENC_GUESS;
}

// A libzip source made as it is read: n zero bytes (never held in memory)
// or the given data, with or without telling libzip its size.
struct StreamSource {
  // Used only while zeros is 0; otherwise the content is that many zero bytes.
  std::string data;
  uint64_t zeros = 0;
  // When false, the size is left out of the stat answer, so libzip has to write the entry without
  // knowing its length beforehand.
  bool tellSize = true;
  uint64_t pos = 0;
  zip_error_t error;
  uint64_t size() const { return zeros ? zeros : data.size(); }
};
// libzip calls this for each step of reading a source. The StreamSource belongs to the source once
// that is created, and is deleted on ZIP_SOURCE_FREE.
zip_int64_t ReadStream(void* state, void* out, zip_uint64_t len, zip_source_cmd_t cmd) {
  StreamSource* z = static_cast<StreamSource*>(state);
  switch (cmd) {
    // Rewinds, so that a source opened again delivers its content from the first byte.
    case ZIP_SOURCE_OPEN: z->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
      // Once pos reaches the size this gives 0, which tells libzip that the data has ended.
      const zip_uint64_t n = std::min<zip_uint64_t>(len, z->size() - z->pos);
      if (z->zeros)
        std::memset(out, 0, static_cast<size_t>(n));
      else
        std::memcpy(out, z->data.data() + z->pos, static_cast<size_t>(n));
      z->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = static_cast<zip_stat_t*>(out);
      zip_stat_init(st);
      if (z->tellSize) {
        st->size = z->size();
        st->valid |= ZIP_STAT_SIZE;
      }
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&z->error, out, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&z->error);
      delete z;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&z->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// Searches from the back, as entry data earlier in the archive may contain the same four bytes.
// The record's fixed part of 22 bytes must fit behind the position found.
size_t EndRecordAt(const std::string& zip) {
  const size_t at = zip.rfind(kEndSignature, std::string::npos, 4);
  if (at == std::string::npos || at + 22 > zip.size()) {
    ADD_FAILURE() << "fixture has no end record";
    throw std::runtime_error("no end record");
  }
  return at;
}

}  // namespace

// Adds the items to an archive in memory, closes it, reads the bytes back, clears the name flag
// where an item asks for that, and checks the records against the items. Refusals by libzip throw,
// while a wrong method or flag is recorded as a test failure.
std::string BuildZip(const std::vector<ZipItem>& items) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
  if (!za) throw std::runtime_error("libzip cannot start an archive");
  // Closing the archive gives up its reference to the source. This extra one keeps the written
  // bytes reachable until they are read below.
  zip_source_keep(memory);
  for (const ZipItem& item : items) {
    zip_int64_t index;
    if (item.store == Store::Directory) {
      index = zip_dir_add(za, item.name.c_str(), NameFlags(item.flag));
    } else {
      zip_source_t* src;
      if (item.zeros || item.sizeUnknown) {
        // The stream has its own copy of the data, whereas the plain buffer source below points
        // into item.data, which must stay alive until zip_close reads it.
        StreamSource* z = new StreamSource;
        z->data = item.data;
        z->zeros = item.zeros;
        z->tellSize = !item.sizeUnknown;
        zip_error_init(&z->error);
        src = zip_source_function(za, ReadStream, z);
        // With no source created, libzip will never send ZIP_SOURCE_FREE, so the state is released
        // here.
        if (!src) {
          zip_error_fini(&z->error);
          delete z;
        }
      } else {
        src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
      }
      // Overwriting means that a later item with the same name replaces the earlier one instead of
      // being refused.
      index = src ? zip_file_add(za, item.name.c_str(), src, NameFlags(item.flag) | ZIP_FL_OVERWRITE) : -1;
      // The archive takes over the source only when the add succeeds.
      if (index < 0 && src) zip_source_free(src);
      if (index >= 0)
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                 item.store == Store::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (index < 0) throw std::runtime_error(std::string("libzip refused entry ") + item.name);
    const zip_uint64_t i = static_cast<zip_uint64_t>(index);
    // An mtime of 0 leaves the time that libzip picks.
    if (item.mtime) zip_file_set_mtime(za, i, item.mtime, 0);
    if (item.madeByHost >= 0)
      zip_file_set_external_attributes(za, i, 0, static_cast<zip_uint8_t>(item.madeByHost), item.externalAttributes);
  }
  // The sources are read and compressed only now, so an error in one of them shows up here and not
  // when it was added.
  if (zip_close(za) != 0) throw std::runtime_error(std::string("libzip cannot write: ") + zip_strerror(za));

  zip_stat_t st;
  std::string bytes;
  if (zip_source_stat(memory, &st) == 0 && zip_source_open(memory) == 0) {
    bytes.resize(static_cast<size_t>(st.size));
    const zip_int64_t got = zip_source_read(memory, bytes.data(), bytes.size());
    // A failed read returns -1 and leaves an empty string, which the checks below then report for
    // each item as a missing entry.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    zip_source_close(memory);
  }
  zip_source_free(memory);
  // libzip flags every name that reads as UTF-8; older tools wrote GBK
  // names, some of which also read as UTF-8, without the flag.
  for (const ZipItem& item : items) {
    if (item.flag != NameFlag::Legacy) continue;
    const CentralRecord r = MustFind(bytes, item.name);
    // Bit 0x800 declares the name to be UTF-8. It stands in both the central record and the local
    // header, and both are cleared so that they agree.
    Put16(bytes, r.offset + 8, r.flags & ~0x800);
    Put16(bytes, r.localOffset + 6, Get16(bytes, r.localOffset + 6) & ~0x800);
  }
  // Check the fixture is what it claims to be, so a test never passes on a
  // document it did not mean to build. One walk over the directory, so that
  // documents of many entries stay quick to make.
  std::unordered_map<std::string, CentralRecord> records;
  for (size_t at = bytes.find(kCentralSignature, 0, 4); at != std::string::npos && at + 46 <= bytes.size();
       at = bytes.find(kCentralSignature, at + 46, 4)) {
    const size_t nameLength = Get16(bytes, at + 28);
    // emplace keeps the first record if a name occurs twice.
    if (at + 46 + nameLength <= bytes.size()) records.emplace(bytes.substr(at + 46, nameLength), ReadCentralRecord(bytes, at));
    // Together with the 46 in the loop step this passes the fixed part and the name, so signature
    // bytes inside a name are not taken for a record. Extra fields and comments are passed by the
    // search itself.
    at += nameLength;
  }
  for (const ZipItem& item : items) {
    // libzip stores a folder with a closing slash and adds one if the item lacks it, so the lookup
    // must do the same.
    const std::string name = item.store == Store::Directory && item.name.back() != '/' ? item.name + "/" : item.name;
    const auto found = records.find(name);
    if (found == records.end()) {
      ADD_FAILURE() << "fixture has no entry " << name;
      continue;
    }
    const CentralRecord& r = found->second;
    if (item.store == Store::Stored) {
      EXPECT_EQ(r.method, ZIP_CM_STORE) << item.name;
    } else if (item.store == Store::Deflated) {
      EXPECT_EQ(r.method, ZIP_CM_DEFLATE) << item.name;
    }
    if (item.flag == NameFlag::Utf8) {
      EXPECT_NE(r.flags & 0x800, 0) << item.name;
    } else if (item.flag == NameFlag::Legacy) {
      EXPECT_EQ(r.flags & 0x800, 0) << item.name;
    }
  }
  return bytes;
}

// An end record alone: 4 signature bytes and 18 zeros make the 22 bytes of the fixed part, with
// entry counts, directory size and comment length all 0.
std::string EmptyZip() { return std::string(kEndSignature, 4) + std::string(18, '\0'); }

// Returns the first record whose name matches in full, and leaves *out alone when there is none.
// The search goes on 4 bytes after each hit, so a chance signature in packed data cannot make it
// step over a real record.
bool FindCentralRecord(const std::string& zip, const std::string& name, CentralRecord* out) {
  for (size_t at = zip.find(kCentralSignature, 0, 4); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find(kCentralSignature, at + 4, 4)) {
    const size_t nameLength = Get16(zip, at + 28);
    if (at + 46 + nameLength > zip.size() || zip.compare(at + 46, nameLength, name) != 0 || nameLength != name.size())
      continue;
    *out = ReadCentralRecord(zip, at);
    return true;
  }
  return false;
}

// Changes one bit in the central record only, so the local header and the data keep the true
// checksum. A second call restores the value.
void FlipCentralCrc(std::string& zip, const std::string& name) {
  const CentralRecord r = MustFind(zip, name);
  Put32(zip, r.offset + 16, r.crc ^ 0x00010000u);
}

// Writes the uncompressed size to both headers and leaves the data as it was, so the recorded and
// the real length can differ.
void SetRecordedSize(std::string& zip, const std::string& name, uint32_t size) {
  const CentralRecord r = MustFind(zip, name);
  Put32(zip, r.offset + 24, size);
  Put32(zip, r.localOffset + 22, size);
}

// The argument is a mask and not a bit number: the UTF-8 name flag is passed as 0x800. Flags
// already set stay set.
void SetGeneralFlag(std::string& zip, const std::string& name, uint16_t bit) {
  const CentralRecord r = MustFind(zip, name);
  Put16(zip, r.offset + 8, r.flags | bit);
  Put16(zip, r.localOffset + 6, Get16(zip, r.localOffset + 6) | bit);
}

// Changes only what the headers say; the data stays packed as it was.
void SetMethod(std::string& zip, const std::string& name, uint16_t method) {
  const CentralRecord r = MustFind(zip, name);
  Put16(zip, r.offset + 10, method);
  Put16(zip, r.localOffset + 8, method);
}

void SetCompressedSize(std::string& zip, const std::string& name, uint32_t size) {
  const CentralRecord r = MustFind(zip, name);
  Put32(zip, r.offset + 20, size);
  Put32(zip, r.localOffset + 18, size);
}

void SetFirstDataByte(std::string& zip, const std::string& name, uint8_t byte) {
  const CentralRecord r = MustFind(zip, name);
  // Name and extra lengths come from the local header, as its extra field may differ in length
  // from the central one. With a local header at 0, a name of 5 bytes and no extra field, the data
  // starts at 30 + 5 = 35.
  const size_t data = r.localOffset + 30 + Get16(zip, r.localOffset + 26) + Get16(zip, r.localOffset + 28);
  ASSERT_LT(data, zip.size());
  zip[data] = static_cast<char>(byte);
}

// Equal lengths keep all the offsets in the archive valid, so the name can be overwritten in place
// in both headers.
void RenameEntry(std::string& zip, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size()) << "a rename keeps the length";
  const CentralRecord r = MustFind(zip, from);
  zip.replace(r.offset + 46, from.size(), to);
  zip.replace(r.localOffset + 30, from.size(), to);
}

// Moves the sizes of one central record into a ZIP64 extra field, which can state sizes beyond 32
// bits without the data to match. The local header is not touched.
void SetZip64Sizes(std::string& zip, const std::string& name, uint64_t size, uint64_t compressedSize) {
  const CentralRecord r = MustFind(zip, name);
  const size_t end = EndRecordAt(zip);
  // The extra length is overwritten below, not added to, so it must be 0 at the start.
  ASSERT_EQ(Get16(zip, r.offset + 30), 0) << "the fixture's record already has extra fields";
  ASSERT_EQ(Get16(zip, end + 20), 0) << "the fixture has an archive comment";
  std::string extra(20, '\0');
  // Field id 1 is ZIP64, followed by the length 16 for two 8-byte values. With the 4 bytes of id
  // and length that makes 20.
  Put16(extra, 0, 0x0001);
  Put16(extra, 2, 16);
  for (int i = 0; i < 8; ++i) {
    // Written low byte first, with the uncompressed size before the compressed one, as the ZIP64
    // field requires.
    extra[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    extra[12 + i] = static_cast<char>((compressedSize >> (8 * i)) & 0xFF);
  }
  // All ones in a 32-bit size field sends a reader to the ZIP64 field for the real value.
  Put32(zip, r.offset + 20, 0xFFFFFFFFu);
  Put32(zip, r.offset + 24, 0xFFFFFFFFu);
  Put16(zip, r.offset + 30, static_cast<uint16_t>(extra.size()));
  const size_t nameLength = Get16(zip, r.offset + 28);
  zip.insert(r.offset + 46 + nameLength, extra);
  // The directory grew; nothing before it moved.
  const size_t newEnd = end + extra.size();
  // Adds the 20 bytes to the directory size in the end record. The directory's start offset stays
  // right, because the insertion lies behind it.
  Put32(zip, newEnd + 12, Get32(zip, newEnd + 12) + static_cast<uint32_t>(extra.size()));
}

// Steps through the local header's extra fields, each made of a 2-byte id, a 2-byte length and its
// data. A field with 9 bytes of data moves the position by 13. Fewer than 4 bytes left end the
// walk.
std::vector<uint16_t> LocalExtraIds(const std::string& zip, const std::string& name) {
  const CentralRecord r = MustFind(zip, name);
  const size_t nameLength = Get16(zip, r.localOffset + 26);
  const size_t extraLength = Get16(zip, r.localOffset + 28);
  std::vector<uint16_t> ids;
  for (size_t at = r.localOffset + 30 + nameLength, stop = at + extraLength; at + 4 <= stop;
       at += 4 + Get16(zip, at + 2))
    ids.push_back(Get16(zip, at));
  return ids;
}

// Removes the last bytes of the directory but keeps the end record as it was, so its entry count
// and directory size still describe the uncut directory.
std::string CutCentralDirectory(const std::string& zip, size_t bytes) {
  const size_t end = EndRecordAt(zip);
  const size_t start = Get32(zip, end + 16);
  if (bytes > end - start) {
    ADD_FAILURE() << "the directory is shorter than the cut";
    return zip;
  }
  return zip.substr(0, end - bytes) + zip.substr(end);
}

// The end record holds two counts, the entries on this disk and the entries in total. Both are
// set, so they do not contradict each other.
void SetEndEntryCount(std::string& zip, uint16_t count) {
  const size_t end = EndRecordAt(zip);
  Put16(zip, end + 8, count);
  Put16(zip, end + 10, count);
}

void SetZip64EndEntryCount(std::string& zip, uint64_t count) {
  const size_t at = zip.rfind("PK\x06\x06", std::string::npos, 4);
  ASSERT_NE(at, std::string::npos) << "fixture has no ZIP64 end record";
  // These are the same two counts in the ZIP64 end record, 8 bytes each, written as a low and a
  // high half.
  for (size_t field : {at + 24, at + 32}) {
    Put32(zip, field, static_cast<uint32_t>(count & 0xFFFFFFFFu));
    Put32(zip, field + 4, static_cast<uint32_t>(count >> 32));
  }
}

std::string WithoutEndRecord(const std::string& zip) {
  const size_t at = zip.rfind(kEndSignature, std::string::npos, 4);
  if (at == std::string::npos) {
    ADD_FAILURE() << "fixture has no end record";
    return zip;
  }
  return zip.substr(0, at);
}

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes with any library.
// Raw output is used because the results of the standard distributions may differ between
// libraries.
std::string PatternBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates folders made within one process, and the random and clock parts separate
  // processes that run at the same time.
  const std::string name = "pelmora-test-" + std::to_string(rd()) + "-" + std::to_string(stamp % 1000000) + "-" +
                           std::to_string(counter++);
  const fs::path p = fs::temp_directory_path() / name;
  fs::create_directories(p);
  path_ = FromNative(p);
}

#ifdef _WIN32
namespace {
// The names in a folder, through the extended form: the C runtime's folder
// reading under std::filesystem stops at MAX_PATH, and tests make deeper ones.
std::vector<std::wstring> NamesIn(const std::wstring& systemFolder, std::vector<bool>* isFolder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((systemFolder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    // Without this, RemoveTree would descend into the folder itself and into its parent.
    if (name == L"." || name == L"..") continue;
    names.push_back(name);
    if (isFolder) isFolder->push_back((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// Empties the folder before removing it, since RemoveDirectoryW refuses one that still has
// content. The names are collected first, so the search handle is closed again before anything is
// deleted.
void RemoveTree(const std::wstring& systemFolder) {
  std::vector<bool> isFolder;
  const std::vector<std::wstring> names = NamesIn(systemFolder, &isFolder);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::wstring p = systemFolder + L"\\" + names[i];
    // Read-only files (extracted with their archive attributes) would stop the removal.
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (isFolder[i]) RemoveTree(p);
    else DeleteFileW(p.c_str());
  }
  RemoveDirectoryW(systemFolder.c_str());
}

std::wstring SystemForm(const std::u16string& path) {
  const std::u16string s = SystemPath(path);
  return std::wstring(s.begin(), s.end());
}
}  // namespace
#endif

TempDir::~TempDir() {
#ifdef _WIN32
  RemoveTree(SystemForm(path_));
#else
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(Native(path_), ec);
#endif
}

// Joins by the rules of std::filesystem, so an absolute name would replace the folder instead of
// extending it.
std::u16string TempDir::operator/(const std::u16string& name) const { return FromNative(Native(path_) / Native(name)); }

void WriteBytes(const std::u16string& path, const std::string& bytes) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write fixture " << U16ToUtf8(path);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const std::u16string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives bare names without descending into subfolders. They are sorted because the system returns
// them in no promised order, and tests compare whole lists.
std::vector<std::u16string> ListFolder(const std::u16string& folder) {
  std::vector<std::u16string> names;
#ifdef _WIN32
  for (const std::wstring& n : NamesIn(SystemForm(folder), nullptr)) names.push_back(std::u16string(n.begin(), n.end()));
#else
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Native(folder), ec)) names.push_back(FromNative(e.path().filename()));
#endif
  std::sort(names.begin(), names.end());
  return names;
}

// -1 stands for a missing or unreadable file, which keeps it apart from an empty one with size 0.
int64_t FileSize(const std::u16string& path) {
  std::error_code ec;
  const auto size = fs::file_size(Native(path), ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

std::time_t ModificationTime(const std::u16string& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path.c_str()), GetFileExInfoStandard, &data)) return 0;
  ULARGE_INTEGER u;
  u.LowPart = data.ftLastWriteTime.dwLowDateTime;
  u.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // Windows counts 100-nanosecond steps from 1601. Dividing by 10000000 gives seconds, and
  // 11644473600 is the number of seconds from 1601 to 1970, so a count of 116444736000000000
  // becomes 0.
  return static_cast<std::time_t>(u.QuadPart / 10000000ULL - 11644473600ULL);
#else
  struct stat st;
  return stat(U16ToUtf8(path).c_str(), &st) == 0 ? st.st_mtime : 0;
#endif
}

// Lists files and folders at all depths, relative to the folder and with forward slashes on both
// systems, so one expected list serves both. An error ends the walk and the paths found so far are
// returned.
std::vector<std::u16string> ListTree(const std::u16string& folder) {
  std::vector<std::u16string> paths;
  std::error_code ec;
  const fs::path root = Native(folder);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
#ifdef _WIN32
    const std::wstring w = relative.generic_wstring();
    paths.push_back(std::u16string(w.begin(), w.end()));
#else
    paths.push_back(Utf8ToU16(relative.generic_string()));
#endif
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Runs f once and returns by how many bytes memory use peaked above its level just before, or -1
// if it cannot be measured. Windows counts committed memory and the other branch resident memory,
// so figures from the two are not comparable. A -1 found before the run means that f was not
// called.
int64_t PeakMemoryRise(const std::function<void()>& f) {
#ifdef _WIN32
  // Commit charge: PagefileUsage, which Wine keeps (it leaves PrivateUsage 0).
  auto commit = [](int64_t* now, int64_t* peak) {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof(c);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c))) return false;
    *now = static_cast<int64_t>(c.PagefileUsage);
    if (peak) *peak = static_cast<int64_t>(c.PeakPagefileUsage);
    // A count of 0 is treated as unavailable, since a running process has some memory committed.
    return *now > 0;
  };
  int64_t before = 0, peakBefore = 0;
  if (!commit(&before, &peakBefore)) return -1;
  // The lifetime peak cannot be reset, so a peak that an earlier fixture set
  // would hide this one: sample the commit while f runs as well.
  std::atomic<bool> done{false};
  // Starting from the level before f keeps the result from going below 0.
  std::atomic<int64_t> sampled{before};
  std::thread sampler([&] {
    while (!done) {
      int64_t now = 0;
      if (commit(&now, nullptr) && now > sampled) sampled = now;
      Sleep(1);
    }
  });
  f();
  done = true;
  // Joined before sampled is read, so the last sample is in.
  sampler.join();
  int64_t after = 0, peakAfter = 0;
  if (!commit(&after, &peakAfter)) return -1;
  int64_t peak = sampled;
  // The lifetime peak counts only if it rose during f. With 50 MB before, an old peak of 200 MB
  // and a new one of 300 MB, the rise is 250 MB; if the peak stays at 200 MB it may belong to an
  // earlier test, and the samples decide.
  if (peakAfter > peakBefore) peak = std::max(peak, peakAfter);
  return peak - before;
#else
  // Writing 5 to clear_refs sets the peak resident set back to the current one.
  auto status = [](const char* key) -> int64_t {
    // Looks for the line that starts with the key. The figure there is in kB, hence the factor
    // 1024; stoll skips the blanks before the number and stops at the unit.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
    return -1;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    // Flushed so that a refused write shows in the stream state before it is tested.
    reset.flush();
    if (!reset) return -1;
  }
  // Read after the reset, so that the start level and the peak belong to the same stretch of time.
  const int64_t start = status("VmRSS:");
  f();
  const int64_t peak = status("VmHWM:");
  return start < 0 || peak < 0 ? -1 : peak - start;
#endif
}

JobInput JobFor(const std::u16string& source, const std::u16string& target) {
  JobInput in;
  in.sourceText = source;
  in.targetText = target;
  // Takes the tick at the moment of the call, so time spent between building the input and running
  // the job counts as part of the job.
  in.startTick = TickCountMs();
  return in;
}

OtherHolder::OtherHolder(const std::u16string& path) {
#ifdef _WIN32
  // Sharing for delete is left out, so while this handle is open Windows refuses to delete or
  // rename the file, though others may still read and write it.
  handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
  fd_ = open(U16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd_, 0);
  // A shared flock stands in the way of an exclusive flock taken through another open of the same
  // file. It is advisory, so plain reads and writes go on as usual.
  EXPECT_EQ(flock(fd_, LOCK_SH), 0);
#endif
}

OtherHolder::~OtherHolder() {
#ifdef _WIN32
  CloseHandle(handle_);
#else
  // Closing the descriptor also gives up the lock.
  close(fd_);
#endif
}

// Stores the message before answering, so a test can check which boxes came and in what order. The
// two report boxes get the answer set by the test, the others a plain OK.
int RecordingHost::ShowBox(const BoxMessage& box) {
  boxes.push_back(box);
  return box.box == Box::Report || box.box == Box::StoppedReport ? reportAnswer : kAnswerOk;
}

FilterSnapshot RecordingHost::ReadFilter() {
  ++filterReads;
  // Runs after the count has gone up and before the filter is returned. The hook gets this host,
  // so a change it makes to filter already holds for the current read, and it sees filterReads as
  // 1 on the first one.
  if (onFilterRead) onFilterRead(*this);
  return filter;
}

std::u16string SourceTreeFile(const char* folder, const std::string& name) {
  std::u16string p = Utf8ToU16(std::string(folder) + "/" + name);
#ifdef _WIN32
  std::replace(p.begin(), p.end(), u'/', u'\\');
  // Wine shows the Unix root as drive Z:, so "/src/data" with "a.docx" becomes
  // "Z:\src\data\a.docx".
  p = u"Z:" + p;
#endif
  return p;
}

}  // namespace pelmora::test
