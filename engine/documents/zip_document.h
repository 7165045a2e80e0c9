// A document read as a set of entries: a ZIP archive over libzip, or the
// pictures of an older binary document (a compound file) as entries named
// image1.jpeg, image2.png, ... Read-only; other writers are kept out while
// it is open, readers are not.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "fs/final_names.h"

namespace pelmora {

// Told how many bytes of the entry are written after every block; false
// stops the copy.
using CopyListener = std::function<bool(int64_t written)>;

// Thrown by ExtractTo when its listener asked to stop; the entry's
// temporary file is gone by then.
struct CopyStopped {};

struct ArchiveEntry {
  std::u16string name;   // decoded: UTF-8 when flagged, else the ANSI code page
  int64_t size = 0;      // uncompressed size recorded in the central directory
  uint32_t crc = 0;
  std::time_t mtime = 0;
  bool isDirectory = false;
  uint8_t madeByHost = 0;        // high byte of "version made by"
  uint32_t externalAttributes = 0;
};

class Archive {
 public:
  // The file opens for reading and its end-of-central-directory record is found.
  static bool IsValid(const std::u16string& path);

  // Throws EngineError when the file cannot be opened or its directory is damaged.
  explicit Archive(const std::u16string& path);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  int64_t Count() const;
  const ArchiveEntry& Entry(int64_t index) const;
  // True for a compound document: its entries are its pictures, with no
  // folders around them.
  bool EntriesAreMedia() const;

  // Streams the entry into targetFolder/fileName through a fixed buffer: the
  // data goes to a temporary file beside it and takes its final name only
  // once its size and CRC-32 match the directory (a compound document's
  // pictures have no CRC-32 recorded: only their size is checked). Which
  // name, and what becomes of a file holding it, names decides (by default:
  // replaced). Returns the file name taken, empty when the entry was
  // skipped. Throws EngineError, leaving no temporary file and the old file
  // untouched, or CopyStopped.
  std::u16string ExtractTo(int64_t index, const std::u16string& targetFolder, const std::u16string& fileName,
                           const CopyListener& listener = {}, FinalNames* names = nullptr);

 private:
  void OpenCompound(const std::u16string& path);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Decodes a raw entry name: UTF-8 when the flag is set, else codePage
// (Windows code page number, e.g. 936 for GBK). Exposed for tests.
std::u16string DecodeEntryName(const std::string& raw, bool utf8Flag, unsigned codePage);
// The code page used for names without the UTF-8 flag (GetACP on Windows).
unsigned LegacyNameCodePage();

}  // namespace pelmora
