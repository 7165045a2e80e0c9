// Which media entries the user wants, by type and by size.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// The type check boxes in the order of the window's grid.
enum TypeBox { kJpg, kPng, kTif, kBmp, kGif, kIco, kWmf, kEmf, kWmz, kEmz, kSvg, kHeif, kWebp, kTypeBoxCount };

struct TypeBoxInfo {
  const char16_t* caption;               // text of the check box, also the command-line name
  std::vector<std::u16string> extensions;  // with the leading dot, lower case
};
const std::array<TypeBoxInfo, kTypeBoxCount>& TypeBoxes();

// A plain copy of the filter controls, taken anew for every entry.
struct FilterSnapshot {
  bool allTypes = true;
  std::array<bool, kTypeBoxCount> types{};
  std::u16string range1;
  std::u16string unit1 = u"MB";
  std::u16string range2;
  std::u16string unit2 = u"MB";
};

// True when the name's type is selected; the size is not looked at.
bool IsTypeWanted(const FilterSnapshot& f, const std::u16string& entryName);
// True when the size passes; both range texts empty means every size passes.
bool IsSizeWanted(const FilterSnapshot& f, int64_t size);
bool IsEntryWanted(const FilterSnapshot& f, const std::u16string& entryName, int64_t size);

}  // namespace pelmora
