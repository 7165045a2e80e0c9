#include "fixtures.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace pelmora::test {
namespace {

std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      std::wstring p = path + L"\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else {
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(p.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static unsigned counter = 0;
  path_ = std::wstring(base) + L"pelmora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
  if (!CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("cannot create the test folder");
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void WriteZip(const std::wstring& path, const std::vector<ZipItem>& items) {
  int err = 0;
  zip_t* z = zip_open(Utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const ZipItem& it : items) {
    zip_source_t* src = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
    zip_int64_t i = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) throw std::runtime_error("zip_file_add failed");
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), it.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

namespace {

// Little-endian fields of the ZIP headers.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

class FileWriter {
 public:
  explicit FileWriter(const std::wstring& path)
      : h_(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a test file");
  }
  ~FileWriter() { CloseHandle(h_); }
  void Write(const char* data, size_t n) {
    DWORD done = 0;
    if (!WriteFile(h_, data, static_cast<DWORD>(n), &done, nullptr) || done != n)
      throw std::runtime_error("cannot write a test file");
    offset_ += n;
  }
  void Write(const std::string& s) { Write(s.data(), s.size()); }
  uint32_t Offset() const { return static_cast<uint32_t>(offset_); }

 private:
  HANDLE h_;
  uint64_t offset_ = 0;
};

}  // namespace

void WriteLargeZip(const std::wstring& path, const std::vector<LargeItem>& items) {
  const std::vector<char> zeros(1 << 20, '\0');
  std::string central;
  FileWriter out(path);
  for (const LargeItem& it : items) {
    const uint32_t size = it.zeros ? it.zeros : static_cast<uint32_t>(it.data.size());
    uLong crc = crc32(0L, Z_NULL, 0);
    if (it.zeros) {
      for (uint32_t left = size; left > 0;) {
        const uInt n = left < zeros.size() ? left : static_cast<uInt>(zeros.size());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), n);
        left -= n;
      }
    } else {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size()));
    }
    const uint32_t offset = out.Offset();
    // Stored, no data descriptor, UTF-8 names; version 2.0 made by MS-DOS.
    std::string local;
    Put32(local, 0x04034b50);
    Put16(local, 20); Put16(local, 0x0800); Put16(local, 0);
    Put16(local, 0); Put16(local, 0x21);  // 1980-01-01 00:00
    Put32(local, static_cast<uint32_t>(crc)); Put32(local, size); Put32(local, size);
    Put16(local, static_cast<uint32_t>(it.name.size())); Put16(local, 0);
    out.Write(local + it.name);
    if (it.zeros) {
      for (uint32_t left = size; left > 0;) {
        const size_t n = left < zeros.size() ? left : zeros.size();
        out.Write(zeros.data(), n);
        left -= static_cast<uint32_t>(n);
      }
    } else {
      out.Write(it.data);
    }
    Put32(central, 0x02014b50);
    Put16(central, 20); Put16(central, 20); Put16(central, 0x0800); Put16(central, 0);
    Put16(central, 0); Put16(central, 0x21);
    Put32(central, static_cast<uint32_t>(crc)); Put32(central, size); Put32(central, size);
    Put16(central, static_cast<uint32_t>(it.name.size())); Put16(central, 0); Put16(central, 0);
    Put16(central, 0); Put16(central, 0); Put32(central, 0); Put32(central, offset);
    central += it.name;
  }
  const uint32_t centralAt = out.Offset();
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0); Put16(end, 0);
  Put16(end, static_cast<uint32_t>(items.size())); Put16(end, static_cast<uint32_t>(items.size()));
  Put32(end, static_cast<uint32_t>(central.size())); Put32(end, centralAt); Put16(end, 0);
  out.Write(central + end);
}

void WriteBytes(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a test file");
  DWORD done = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
  CloseHandle(h);
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string data;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) data.append(buf, n);
  CloseHandle(h);
  return data;
}

void RemoveFolder(const std::wstring& path) { RemoveTree(path); }

bool FileThere(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderThere(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Noise(size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return s;
}

}  // namespace pelmora::test
