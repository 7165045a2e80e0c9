// The pictures a workbook shows besides those of its drawings: the pictures
// of the sheets' headers and footers, and the sheets' backgrounds. Both lie
// in the workbook stream outside its drawing group: header and footer
// pictures in a drawing group of their own with its own picture store,
// split over HFPicture records; a background as a bare bitmap in a sheet's
// BkHim record and the Continue records after it.
#pragma once
#include <memory>
#include <vector>

#include "documents/byte_source.h"
#include "documents/officeart_store.h"

namespace pelmora {

class ExcelSheetPictures {
 public:
  // Walks the records of the whole workbook stream, globals and sheets.
  // book outlives this object, which outlives the pictures it collects.
  // Throws EngineError when the data is split into more pieces than it
  // keeps track of.
  explicit ExcelSheetPictures(ByteSource* book);
  ExcelSheetPictures(const ExcelSheetPictures&) = delete;
  ExcelSheetPictures& operator=(const ExcelSheetPictures&) = delete;

  // The header and footer pictures, then the backgrounds, each distinct
  // picture once.
  void Collect(BlipCollector& blips);
  // The sources the collected pictures are read from, for their owner to
  // keep as long as the pictures; nothing is left to collect after.
  std::vector<std::unique_ptr<ByteSource>> TakeSources();

 private:
  struct Background {
    std::unique_ptr<JoinedSource> data;  // the record's image data, continuations joined
    uint16_t format = 0;
    uint32_t length = 0;  // as the record states it
  };

  ByteSource* book_;
  std::vector<std::unique_ptr<JoinedSource>> headerFooterGroups_;
  std::vector<Background> backgrounds_;
  size_t pieces_ = 0;
};

}  // namespace pelmora
