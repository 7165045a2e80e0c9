// A document in the older binary formats of Office and WPS (.doc, .xls,
// .ppt, .wps, .et, .dps): a compound file, read through libolecf, whose
// pictures are the distinct BLIPs of its OfficeArt picture store.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "documents/officeart_store.h"

namespace pelmora {

// Thrown when the compound file's own structure (header, allocation
// tables, directory, a stream's sectors) cannot be read.
struct CompoundStructureError {
  std::u16string reason;
};

class CompoundDocument {
 public:
  // The file opens and its header, allocation tables and directory read.
  static bool IsValid(const std::u16string& path);

  // Opens the file and finds its pictures. Throws CompoundStructureError,
  // or EngineError for a document that can be read but not taken
  // (encrypted, no Word, Excel or PowerPoint content, too many pictures).
  explicit CompoundDocument(const std::u16string& path);
  ~CompoundDocument();
  CompoundDocument(const CompoundDocument&) = delete;
  CompoundDocument& operator=(const CompoundDocument&) = delete;

  // In store order, each distinct picture once.
  const std::vector<BlipPicture>& Pictures() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelmora
