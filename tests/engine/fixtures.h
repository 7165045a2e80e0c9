// Test documents made on the spot with libzip's writer, raw-byte damage to
// them, and a temporary folder per test.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pelmora::test {

enum class Store { Stored, Deflated, Directory };
// How the name's bytes go in: libzip's guess, the UTF-8 flag set, or as
// legacy bytes with the flag left off (what older tools write for GBK).
enum class NameFlag { Guess, Utf8, Legacy };

struct ZipItem {
  std::string name;  // the bytes stored as the name
  std::string data;
  Store store = Store::Deflated;
  NameFlag flag = NameFlag::Guess;
  std::time_t mtime = 0;  // 0 leaves libzip's default
  int madeByHost = -1;    // -1 leaves libzip's default
  uint32_t externalAttributes = 0;
  uint64_t zeros = 0;  // when set, the data is this many zero bytes, never held in memory
};

std::string BuildZip(const std::vector<ZipItem>& items);
std::string EmptyZip();  // nothing but the end record

// What the central directory records for one entry.
struct CentralRecord {
  size_t offset = 0;  // of the record in the archive bytes
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t size = 0;
  size_t localOffset = 0;
};
bool FindCentralRecord(const std::string& zip, const std::string& name, CentralRecord* out);

// Damage. Each names the entry by its stored bytes and fails the test when
// it is not there.
void FlipCentralCrc(std::string& zip, const std::string& name);
void SetRecordedSize(std::string& zip, const std::string& name, uint32_t size);  // central and local
void SetGeneralFlag(std::string& zip, const std::string& name, uint16_t bit);    // central and local
void SetMethod(std::string& zip, const std::string& name, uint16_t method);      // central and local
std::string WithoutEndRecord(const std::string& zip);

std::string PatternBytes(size_t size, uint32_t seed);  // incompressible, reproducible

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::u16string& path() const { return path_; }
  std::u16string operator/(const std::u16string& name) const;

 private:
  std::u16string path_;
};

void WriteBytes(const std::u16string& path, const std::string& bytes);
std::string ReadBytes(const std::u16string& path);  // empty when missing
std::vector<std::u16string> ListFolder(const std::u16string& folder);  // sorted names; empty when missing
int64_t FileSize(const std::u16string& path);  // -1 when missing
std::time_t ModificationTime(const std::u16string& path);

}  // namespace pelmora::test
