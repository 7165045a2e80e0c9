// How an extracted entry takes its final name in the target folder. The
// window replaces a file of the same name; the command line keeps the files
// of one run apart and lets the user choose for files that were there before.
#pragma once
#include <functional>
#include <string>

namespace pelmora {

// What becomes of an entry whose name a file not written by this run holds.
enum class ExistingFiles { Replace, Skip, Rename };

class FinalNames {
 public:
  virtual ~FinalNames() = default;
  // Reserves a full path for the entry about to take it; false when this
  // run holds it already, and the next number is tried. Must be safe to
  // call from several jobs at once when they share one object.
  virtual bool Claim(const std::u16string& /*path*/) { return true; }
  // Gives back a claimed path that the entry did not take after all.
  virtual void Release(const std::u16string& /*path*/) {}
  virtual ExistingFiles Existing() const { return ExistingFiles::Replace; }
};

// "image1.png", 2 -> "image1 (2).png"; "README", 3 -> "README (3)".
std::u16string NumberedName(const std::u16string& name, int number);

// One try at putting the entry at a path: Placed, Taken (a file or folder
// holds the name and was left alone), or Failed.
enum class PlaceResult { Placed, Taken, Failed };
using PlaceAt = std::function<PlaceResult(const std::u16string& path, bool replace)>;

// Walks fileName, "fileName (2)", ... in folder until place() puts the
// entry somewhere: the first try never replaces; a name held by an older
// file is replaced, skipped or passed by as names.Existing() says. Returns
// the file name taken, empty when skipped; false when place() failed or no
// number was free.
bool TakeFinalName(const std::u16string& folder, const std::u16string& fileName, FinalNames& names,
                   const PlaceAt& place, std::u16string* taken);

// A name decided before the entry is written, and claimed in names: number
// 1 is the plain name, 2 "name (2)", ...; 0 means the entry is skipped (an
// older file holds its name and names.Existing() says skip).
struct PlannedName {
  std::u16string name;
  int number = 0;
};

// Decides the name as TakeFinalName would place it, with exists(path)
// telling whether an older file or folder holds a name (not asked for
// Replace: the entry takes the name either way). The name stays claimed.
// False when no number was free.
using NameExists = std::function<bool(const std::u16string& path)>;
bool PlanFinalName(const std::u16string& folder, const std::u16string& fileName, FinalNames& names,
                   const NameExists& exists, PlannedName* planned);

// Puts the entry at its planned name. Should a file hold that name now
// (another program took it since), names.Existing() decides as for any
// older file: replaced, skipped, or the next free number. Returns as
// TakeFinalName; a planned skip is not placed at all.
bool TakePlannedName(const std::u16string& folder, const std::u16string& fileName, const PlannedName& planned,
                     FinalNames& names, const PlaceAt& place, std::u16string* taken);

}  // namespace pelmora
