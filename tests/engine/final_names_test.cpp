/*
 * Checks how a run picks the final name for a file when older files or its own earlier output
 * already hold the wanted one. Claims records the names this run holds, and a set of paths plays
 * the disk, so nothing is written. One group of cases takes a name directly, the other plans it
 * first and places it later, with the disk changed in between. Both check the names left claimed
 * at the end, since a name claimed but not used must be released.
 */
#include "fs/final_names.h"

#include <gtest/gtest.h>

#include <set>

#include "fs/paths.h"
#include "text/text.h"

namespace pelmora {
namespace {

// The number goes before the last dot, so "a.b.emf" becomes "a.b (10).emf". A dot at the very
// start opens no extension, and ".hidden" gets its number at the end.
TEST(NumberedName, NumberGoesBeforeTheExtension) {
  const struct {
    std::u16string name;
    int number;
    std::u16string numbered;
  } cases[] = {
      {u"image1.png", 2, u"image1 (2).png"},
      {u"a.b.emf", 10, u"a.b (10).emf"},
      {u"README", 3, u"README (3)"},
      {u".hidden", 2, u".hidden (2)"},
      {u"图片.jpeg", 2, u"图片 (2).jpeg"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << U16ToUtf8(c.name);
}

// Claims like the command line's; what is on "disk" is a set of names.
class Claims : public FinalNames {
 public:
  explicit Claims(ExistingFiles existing) : existing_(existing) {}
  // False means that this run already holds the path. Nothing is said about the disk, which the
  // placing callback reports separately.
  bool Claim(const std::u16string& path) override { return claimed.insert(path).second; }
  void Release(const std::u16string& path) override { claimed.erase(path); }
  ExistingFiles Existing() const override { return existing_; }
  // Public so that a test can seed names from earlier in the run and look at what is left.
  std::set<std::u16string> claimed;

 private:
  ExistingFiles existing_;
};

// In the Rename row p.png and p (2).png are both claimed, found taken on disk and released, before
// p (3).png is placed. In the row with this run's own p.png the claim already fails, so Replace
// moves on to p (2).png instead of overwriting.
TEST(TakeFinalName, OlderFilesAndThisRunsOwn) {
  const std::u16string d = u"d";
  const struct {
    const char* what;
    ExistingFiles existing;
    std::set<std::u16string> onDisk;    // names there before
    std::set<std::u16string> claimed;   // names this run wrote
    std::u16string taken;               // empty: skipped
    bool replaced;
  } cases[] = {
      {"free name", ExistingFiles::Replace, {}, {}, u"p.png", false},
      {"older file replaced", ExistingFiles::Replace, {u"p.png"}, {}, u"p.png", true},
      {"older file skipped", ExistingFiles::Skip, {u"p.png"}, {}, u"", false},
      {"older files passed by", ExistingFiles::Rename, {u"p.png", u"p (2).png"}, {}, u"p (3).png", false},
      {"this run's file is never replaced", ExistingFiles::Replace, {u"p.png"}, {u"p.png"}, u"p (2).png", false},
      {"this run's, then an older one skipped", ExistingFiles::Skip, {u"p.png", u"p (2).png"}, {u"p.png"}, u"", false},
  };
  for (const auto& c : cases) {
    Claims names(c.existing);
    // Seeded straight into the set, as if earlier entries of the same run had taken these names.
    for (const auto& n : c.claimed) names.claimed.insert(JoinPath(d, n));
    std::set<std::u16string> disk;
    for (const auto& n : c.onDisk) disk.insert(JoinPath(d, n));
    bool replaced = false;
    std::u16string taken;
    // The callback plays the move: an existing path answers Taken unless replacing is allowed. It
    // notes any call with replace set, so the "free name" row also shows that a first try is made
    // without it.
    ASSERT_TRUE(TakeFinalName(d, u"p.png", names,
                              [&](const std::u16string& path, bool replace) {
                                if (disk.count(path) && !replace) return PlaceResult::Taken;
                                replaced = replaced || replace;
                                disk.insert(path);
                                return PlaceResult::Placed;
                              },
                              &taken))
        << c.what;
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
    // A name kept is held against the rest of the run; one not taken is given back.
    EXPECT_EQ(names.claimed.count(JoinPath(d, u"p.png")) + names.claimed.count(JoinPath(d, u"p (2).png")) +
                  names.claimed.count(JoinPath(d, u"p (3).png")),
              c.claimed.size() + (taken.empty() ? 0 : 1))
        << c.what;
  }
}

// Failed is unlike Taken: no other number is tried, the call returns false, and the claim must not
// stay behind.
TEST(TakeFinalName, AFailedMoveGivesTheNameBack) {
  Claims names(ExistingFiles::Replace);
  std::u16string taken = u"x";
  EXPECT_FALSE(TakeFinalName(u"d", u"p.png", names, [](const std::u16string&, bool) { return PlaceResult::Failed; },
                             &taken));
  EXPECT_TRUE(names.claimed.empty());
}

// A name planned before the writing: an older file decides the plan, and a
// file another program put at the planned name meanwhile is treated as an
// older file when the entry is written.
TEST(PlannedName, PlannedFirstThenPlacedByTheSameRules) {
  const std::u16string d = u"d";
  const struct {
    const char* what;
    ExistingFiles existing;
    std::set<std::u16string> before;     // on disk while planning
    std::set<std::u16string> meanwhile;  // put there after the plan by another program
    std::u16string planned;              // empty: a planned skip
    // Empty when the entry is skipped, be it by the plan or on placing.
    std::u16string taken;
    std::set<std::u16string> claimedAfter;
  } cases[] = {
      {"free, and still free", ExistingFiles::Skip, {}, {}, u"p.png", u"p.png", {u"p.png"}},
      {"replace plans the plain name over an older file", ExistingFiles::Replace, {u"p.png"}, {}, u"p.png", u"p.png",
       {u"p.png"}},
      {"skip plans a skip for an older file", ExistingFiles::Skip, {u"p.png"}, {}, u"", u"", {}},
      {"rename plans past older files", ExistingFiles::Rename, {u"p.png"}, {}, u"p (2).png", u"p (2).png",
       {u"p (2).png"}},
      {"taken meanwhile, replace: replaced", ExistingFiles::Replace, {}, {u"p.png"}, u"p.png", u"p.png", {u"p.png"}},
      {"taken meanwhile, skip: skipped, name given back", ExistingFiles::Skip, {}, {u"p.png"}, u"p.png", u"", {}},
      {"taken meanwhile, rename: the next free number", ExistingFiles::Rename, {u"p.png"}, {u"p (2).png"}, u"p (2).png",
       u"p (3).png", {u"p (3).png"}},
  };
  for (const auto& c : cases) {
    Claims names(c.existing);
    std::set<std::u16string> disk;
    for (const auto& n : c.before) disk.insert(JoinPath(d, n));
    PlannedName planned;
    // Planning may only ask whether a path exists; it gets no means to place anything.
    ASSERT_TRUE(PlanFinalName(d, u"p.png", names, [&](const std::u16string& path) { return disk.count(path) > 0; },
                              &planned))
        << c.what;
    EXPECT_EQ(planned.name, c.planned) << c.what;
    // Number 0 marks a planned skip, so a plan that has a name must carry a nonzero number.
    EXPECT_EQ(planned.number == 0, c.planned.empty()) << c.what;
    // Has to come between planning and placing, as it stands for another program's files. In the
    // last row the plan is p (2).png, which is then found taken, and the entry ends as p (3).png.
    for (const auto& n : c.meanwhile) disk.insert(JoinPath(d, n));
    // Starts non-empty so that the rows expecting a skip prove that the call clears it.
    std::u16string taken = u"x";
    ASSERT_TRUE(TakePlannedName(d, u"p.png", planned, names,
                                [&](const std::u16string& path, bool replace) {
                                  if (disk.count(path) && !replace) return PlaceResult::Taken;
                                  disk.insert(path);
                                  return PlaceResult::Placed;
                                },
                                &taken))
        << c.what;
    EXPECT_EQ(taken, c.taken) << c.what;
    std::set<std::u16string> claimed;
    for (const auto& n : c.claimedAfter) claimed.insert(JoinPath(d, n));
    // Comparing the whole set also catches a planned name that stayed claimed after the entry
    // moved to another number.
    EXPECT_EQ(names.claimed, claimed) << c.what;
  }
}

}  // namespace
}  // namespace pelmora
