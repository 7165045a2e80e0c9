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

bool TakeFinalName(const std::u16string& folder, const std::u16string& fileName, FinalNames& names,
                   const PlaceAt& place, std::u16string* taken) {
  taken->clear();
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::u16string name = number == 1 ? fileName : NumberedName(fileName, number);
    const std::u16string path = JoinPath(folder, name);
    if (!names.Claim(path)) continue;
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
      return true;
    }
    names.Release(path);
    return false;
  }
  return false;
}

}  // namespace pelmora
