/*
 * Runs the type and size filter over tables of names and byte counts, and pins the list of type
 * boxes it draws on. The tests go from the box list itself, through IsTypeWanted and IsSizeWanted
 * alone, to IsEntryWanted, which needs both to agree. Each case fills a FilterSnapshot directly,
 * so no window or archive takes part. Types() builds snapshots where the boxes decide, while a
 * default-built one stands for settings that let everything through.
 */
#include "job/entry_filter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "text/text.h"

namespace pelmora {
namespace {

// Turns allTypes off, because while it is on the boxes have no say. An empty list therefore gives
// a filter with no box ticked. The size fields keep their defaults.
FilterSnapshot Types(std::initializer_list<TypeBox> boxes) {
  FilterSnapshot f;
  f.allTypes = false;
  for (TypeBox b : boxes) f.types[b] = true;
  return f;
}

TEST(TypeBoxes, CaptionsInTheOrderOfTheGrid) {
  // Captions are matched by index, so a new box needs its caption at the same place here. A
  // missing one would leave a null pointer at the end of the array.
  const char16_t* captions[kTypeBoxCount] = {u"jpeg", u"png", u"tiff", u"bmp", u"gif",  u"Ico", u"wmf",
                                             u"emf",  u"wmz", u"emz",  u"svg", u"heif", u"webp"};
  for (int i = 0; i < kTypeBoxCount; ++i) EXPECT_EQ(std::u16string(TypeBoxes()[i].caption), captions[i]) << i;
}

// Starting b at a + 1 compares each pair of boxes once. The extensions must also be stored with
// their dot and in lower case.
TEST(TypeBoxes, NoExtensionBelongsToTwoBoxes) {
  const auto& boxes = TypeBoxes();
  for (int a = 0; a < kTypeBoxCount; ++a)
    for (const std::u16string& ext : boxes[a].extensions) {
      EXPECT_EQ(ext[0], u'.');
      for (char16_t c : ext) EXPECT_EQ(c, AsciiLower(c)) << U16ToUtf8(ext);
      for (int b = a + 1; b < kTypeBoxCount; ++b)
        for (const std::u16string& other : boxes[b].extensions) EXPECT_NE(ext, other);
    }
}

struct TypeCase {
  TypeBox box;
  std::u16string name;
  bool wanted;
};

// Each case ticks a single box, so a true result can come from that box alone. The dot is part of
// the match: "png" is refused, yet "word/media/.png" passes although nothing stands before the
// dot.
TEST(IsTypeWanted, EachBoxTakesItsExtensionsInAnyAsciiCase) {
  const TypeCase cases[] = {
      {kJpg, u"word/media/image1.JPG", true},  {kJpg, u"a.jpeg", true},   {kJpg, u"a.jpe", true},
      {kJpg, u"a.JFIF", true},                 {kJpg, u"a.png", false},   {kJpg, u"a.jpgx", false},
      {kPng, u"ppt/media/image2.png", true},   {kPng, u"a.PnG", true},    {kPng, u"png", false},
      {kTif, u"a.tif", true},                  {kTif, u"a.tiff", true},
      {kBmp, u"a.bmp", true},                  {kBmp, u"a.dib", true},    {kBmp, u"a.RLE", true},
      {kGif, u"a.gif", true},                  {kIco, u"a.ico", true},    {kWmf, u"a.wmf", true},
      {kEmf, u"a.emf", true},                  {kWmz, u"a.wmz", true},    {kEmz, u"a.emz", true},
      {kSvg, u"a.svg", true},                  {kEmf, u"a.wmf", false},
      {kHeif, u"a.heif", true},                {kHeif, u"a.HEIC", true},  {kHeif, u"a.hif", true},
      {kWebp, u"a.webp", true},                {kWebp, u"a.wbmp", false},
      // The last dot of the bare name decides; a dot in a folder does not.
      {kPng, u"a.jpg.png", true},              {kJpg, u"a.jpg.png", false},
      {kPng, u"word/media.png/image", false},  {kPng, u"word\\media.png\\image", false},
      {kPng, u"word/media/.png", true},
      // Letters outside ASCII are not folded.
      {kPng, u"a.ＰＮＧ", false},
      {kPng, u"a.png ", false},
  };
  for (const TypeCase& c : cases)
    EXPECT_EQ(IsTypeWanted(Types({c.box}), c.name), c.wanted) << U16ToUtf8(c.name) << " box " << c.box;
}

TEST(IsTypeWanted, AllTypesTakesEveryNameWhateverTheBoxes) {
  FilterSnapshot f = Types({});
  f.allTypes = true;
  for (const std::u16string name : {u"word/media/media1.mp4", u"word/media/audio1.wav", u"word/media/noext",
                                    u"word/media/", u"a.png"})
    EXPECT_TRUE(IsTypeWanted(f, name)) << U16ToUtf8(name);
}

TEST(IsTypeWanted, NoBoxTickedTakesNothing) {
  const FilterSnapshot f = Types({});
  for (const std::u16string name : {u"a.png", u"a.jpg", u"noext", u"a."}) EXPECT_FALSE(IsTypeWanted(f, name));
}

// Even with each box ticked, a name with nothing after its last dot, or with no dot, matches no
// box.
TEST(IsTypeWanted, ANameWithoutExtensionNeedsAllTypes) {
  FilterSnapshot every = Types({});
  every.types.fill(true);
  EXPECT_FALSE(IsTypeWanted(every, u"word/media/image1"));
  EXPECT_FALSE(IsTypeWanted(every, u"word/media/"));
  EXPECT_FALSE(IsTypeWanted(every, u"word/media/image."));
  EXPECT_TRUE(IsTypeWanted(every, u"word/media/image.gif"));
}

// One row holds two range lists, each with its own unit, and a size in bytes.
struct SizeCase {
  std::u16string range1, unit1, range2, unit2;
  int64_t size;
  bool wanted;
};

// Bounds are inclusive: 1-5 MB ends at 5 * 1048576 = 5242880, and one byte more is refused. Two
// filled lists are joined by "or", so 102400 passes through 100-200 KB although it is below 1 MB.
// An empty list beside a filled one adds nothing, which is why 10239 fails against "10+" KB alone;
// two empty lists accept any size. "10-" means 0 to 10.
TEST(IsSizeWanted, EitherListInItsOwnUnit) {
  const SizeCase cases[] = {
      {u"", u"MB", u"", u"MB", 0, true},
      {u"", u"MB", u"", u"MB", INT64_MAX, true},
      {u"1-5", u"MB", u"", u"MB", 5242880, true},
      {u"1-5", u"MB", u"", u"MB", 5242881, false},
      {u"1-5", u"MB", u"", u"MB", 1048575, false},
      {u"", u"MB", u"10+", u"KB", 10239, false},
      {u"", u"MB", u"10+", u"KB", 10240, true},
      {u"1-2", u"MB", u"100-200", u"KB", 102399, false},
      {u"1-2", u"MB", u"100-200", u"KB", 102400, true},
      {u"1-2", u"MB", u"100-200", u"KB", 204800, true},
      {u"1-2", u"MB", u"100-200", u"KB", 204801, false},
      {u"1-2", u"MB", u"100-200", u"KB", 1048576, true},
      {u"1-2", u"MB", u"100-200", u"KB", 2097152, true},
      {u"1-2", u"MB", u"100-200", u"KB", 2097153, false},
      // A list that holds no well-formed item matches nothing, and does not
      // count as empty.
      {u"abc, 1 - 5", u"MB", u"", u"MB", 0, false},
      {u"abc", u"MB", u"", u"MB", 3145728, false},
      {u"   ", u"MB", u"", u"MB", 0, false},
      {u"", u"MB", u" ", u"KB", 0, false},
      {u"abc", u"MB", u"1-2", u"MB", 1048576, true},
      {u"0-0", u"Byte", u"", u"MB", 0, true},
      {u"0-0", u"Byte", u"", u"MB", 1, false},
      {u"10-", u"Byte", u"", u"MB", 0, true},
      {u"10-", u"Byte", u"", u"MB", 11, false},
      // The unit text is compared exactly: "kb" divides by nothing.
      {u"10+", u"kb", u"", u"MB", 10, true},
      {u"2-3", u"GB", u"", u"MB", 3221225472, true},
      {u"2-3", u"GB", u"", u"MB", 3221225473, false},
  };
  for (const SizeCase& c : cases) {
    FilterSnapshot f;
    f.range1 = c.range1;
    f.unit1 = c.unit1;
    f.range2 = c.range2;
    f.unit2 = c.unit2;
    EXPECT_EQ(IsSizeWanted(f, c.size), c.wanted)
        << U16ToUtf8(c.range1) << " " << U16ToUtf8(c.unit1) << " | " << U16ToUtf8(c.range2) << " "
        << U16ToUtf8(c.unit2) << " : " << c.size;
  }
}

TEST(IsEntryWanted, NeedsBothTypeAndSize) {
  FilterSnapshot start;  // the window's start settings
  EXPECT_TRUE(IsEntryWanted(start, u"word/media/media1.mp4", 50000000));
  EXPECT_TRUE(IsEntryWanted(start, u"word/media/", 0));

  FilterSnapshot f = Types({kPng});
  // unit1 keeps its default here. 2097152 bytes fall within 1-5 only when counted as 2 MB, so the
  // next check also depends on that default being MB.
  f.range1 = u"1-5";
  EXPECT_TRUE(IsEntryWanted(f, u"word/media/a.png", 2097152));
  EXPECT_FALSE(IsEntryWanted(f, u"word/media/a.png", 100));
  EXPECT_FALSE(IsEntryWanted(f, u"word/media/a.jpg", 2097152));
}

}  // namespace
}  // namespace pelmora
