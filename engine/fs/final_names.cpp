#include "fs/final_names.h"

#include "fs/paths.h"
#include "text/text.h"

namespace pelmora {
namespace {

// Enough for any real document; a folder this full means something else is wrong.
constexpr int kMaxNumber = 100000;

}  // namespace

std::u16string NumberedName(const std::u16string& name, int number) {
  const size_t dot = name.rfind(u'.');
  // A leading dot names a hidden file, not an extension.
  const size_t stemEnd = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stemEnd) + u" (" + ToU16(number) + u")" + name.substr(stemEnd);
}

namespace {

// Tries fileName numbered first, first + 1, ... as TakeFinalName does; the
// name of first is already claimed when firstClaimed. number gets the
// number placed, 0 when skipped.
bool TakeFrom(const std::u16string& folder, const std::u16string& fileName, FinalNames& names, const PlaceAt& place,
              int first, bool firstClaimed, std::u16string* taken, int* placedNumber) {
  taken->clear();
  *placedNumber = 0;
  for (int number = first; number <= kMaxNumber; ++number) {
    const std::u16string name = number == 1 ? fileName : NumberedName(fileName, number);
    const std::u16string path = JoinPath(folder, name);
    if (!(firstClaimed && number == first) && !names.Claim(path)) continue;
    PlaceResult r = place(path, false);
    if (r == PlaceResult::Taken) {
      switch (names.Existing()) {
        case ExistingFiles::Replace: r = place(path, true); break;
        case ExistingFiles::Skip: names.Release(path); return true;
        case ExistingFiles::Rename: names.Release(path); continue;
      }
    }
    if (r == PlaceResult::Placed) {
      *taken = name;
      *placedNumber = number;
      return true;
    }
    names.Release(path);
    return false;
  }
  return false;
}

}  // namespace

bool TakeFinalName(const std::u16string& folder, const std::u16string& fileName, FinalNames& names,
                   const PlaceAt& place, std::u16string* taken) {
  int number = 0;
  return TakeFrom(folder, fileName, names, place, 1, false, taken, &number);
}

bool PlanFinalName(const std::u16string& folder, const std::u16string& fileName, FinalNames& names,
                   const NameExists& exists, PlannedName* planned) {
  const bool replace = names.Existing() == ExistingFiles::Replace;
  const auto look = [&](const std::u16string& path, bool replacing) {
    return !replacing && !replace && exists(path) ? PlaceResult::Taken : PlaceResult::Placed;
  };
  return TakeFrom(folder, fileName, names, look, 1, false, &planned->name, &planned->number);
}

bool TakePlannedName(const std::u16string& folder, const std::u16string& fileName, const PlannedName& planned,
                     FinalNames& names, const PlaceAt& place, std::u16string* taken) {
  taken->clear();
  if (planned.number == 0) return true;
  int number = 0;
  return TakeFrom(folder, fileName, names, place, planned.number, true, taken, &number);
}

}  // namespace pelmora
