#include "job/entry_filter.h"

#include "documents/media_folder.h"
#include "job/size_ranges.h"
#include "text/text.h"

namespace pelmora {

const std::array<TypeBoxInfo, kTypeBoxCount>& TypeBoxes() {
  // In the order of the window's grid; the first ticked box that holds an
  // extension decides. HEIF takes its still-image and sequence names and the
  // short form some cameras write.
  static const std::array<TypeBoxInfo, kTypeBoxCount> kBoxes = {{
      {u"jpeg", {u".jpg", u".jpeg", u".jpe", u".jfif"}},
      {u"png", {u".png"}},
      {u"tiff", {u".tif", u".tiff"}},
      {u"bmp", {u".bmp", u".dib", u".rle"}},
      {u"gif", {u".gif"}},
      {u"Ico", {u".ico"}},
      {u"wmf", {u".wmf"}},
      {u"emf", {u".emf"}},
      {u"wmz", {u".wmz"}},
      {u"emz", {u".emz"}},
      {u"svg", {u".svg"}},
      {u"heif", {u".heif", u".heic", u".hif"}},
      {u"webp", {u".webp"}},
  }};
  return kBoxes;
}

namespace {

// From the bare name's last "." on; empty when it has none.
std::u16string Extension(const std::u16string& entryName) {
  const std::u16string bare = BareName(entryName);
  const size_t dot = bare.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : bare.substr(dot);
}

}  // namespace

bool IsTypeWanted(const FilterSnapshot& f, const std::u16string& entryName) {
  if (f.allTypes) return true;
  const std::u16string ext = Extension(entryName);
  if (ext.empty()) return false;
  const auto& boxes = TypeBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!f.types[i]) continue;
    for (const std::u16string& known : boxes[i].extensions)
      if (EqualsNoCaseAscii(ext, known)) return true;
  }
  return false;
}

bool IsSizeWanted(const FilterSnapshot& f, int64_t size) {
  // Texts as they stand: a field of blanks is set, and matches nothing.
  if (f.range1.empty() && f.range2.empty()) return true;
  if (!f.range1.empty() && IsSizeInRanges(NormalizeSizeRanges(f.range1), SizeInUnit(f.unit1, size))) return true;
  return !f.range2.empty() && IsSizeInRanges(NormalizeSizeRanges(f.range2), SizeInUnit(f.unit2, size));
}

bool IsEntryWanted(const FilterSnapshot& f, const std::u16string& entryName, int64_t size) {
  return IsTypeWanted(f, entryName) && IsSizeWanted(f, size);
}

}  // namespace pelmora
