/*
 * Checks three functions against fixed inputs: one cleans a comma-separated list of size ranges,
 * one tests a number against such a list, and one scales a byte count to a unit. The table tests
 * print the failing input as UTF-8 and carry on, so one run shows every broken row. Malformed
 * items go through both list functions, and both must reject them. The locale test changes
 * process-wide state and puts it back before it checks its results.
 */
#include "job/size_ranges.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "text/text.h"

namespace pelmora {
namespace {

struct NormalizeCase {
  std::u16string text;
  // Items come out joined by an ASCII comma even where the input had a full-width one, while
  // full-width signs inside an item stay.
  std::u16string normalized;
};

TEST(NormalizeSizeRanges, KeepsTheWellFormedItemsTrimmedInOrder) {
  // "1,5-2" splits into "1", dropped for having no sign, and "5-2". The literal after \x01 is
  // split because the hex escape would otherwise swallow the 3.
  const NormalizeCase cases[] = {
      {u"", u""},
      {u"1-5", u"1-5"},
      {u" 1-5，abc,20＋ ", u"1-5,20＋"},
      {u"1-5, 10-, 20+", u"1-5,10-,20+"},
      {u"1-5, x, 20+", u"1-5,20+"},
      {u"1,5-2", u"5-2"},  // commas are never decimal points
      {u"\t1.5-2.5\r\n,\x01" u"3+\x1F", u"1.5-2.5,3+"},
      {u"1－5,5＋,5－", u"1－5,5＋,5－"},
      {u"0.0001-0.0002", u"0.0001-0.0002"},
      {u",,, , ，", u""},
      {u"x,y,1 - 5", u""},
      {u",1-2,,3-4,", u"1-2,3-4"},
  };
  for (const NormalizeCase& c : cases)
    EXPECT_EQ(NormalizeSizeRanges(c.text), c.normalized) << U16ToUtf8(c.text);
}

TEST(NormalizeSizeRanges, DropsMalformedItems) {
  // The explicit length 4 keeps the NUL and what follows it; without it the string would end at
  // "1" and test something else.
  const std::u16string malformed[] = {
      u"1 - 5", u"1+5", u"-5", u"+5", u"5", u"5x", u"50", u".5-1", u"5.-1", u"1-.5",
      u"１-５",      // full-width digits
      u"1-5-",       u"1--5", u"1-5+", u"5++", u"1.2.3-4", u"1e3-5", u"0x10+", u"1_000-2",
      u"1-5 6",      std::u16string(u"1\0" u"5-", 4),  // an inner NUL is just another character
      u"1–5",        // an en dash is not a dash
      u"5\xD800+",   // a lone surrogate inside
      u"1-5\n+",
  };
  for (const std::u16string& item : malformed) {
    EXPECT_EQ(NormalizeSizeRanges(item), u"") << U16ToUtf8(item);
    // 5 lies inside what a lenient reader would make of many of these, such as "1 - 5", so false
    // shows the item was skipped.
    EXPECT_FALSE(IsSizeInRanges(item, 5)) << U16ToUtf8(item);
  }
}

struct InRangeCase {
  std::u16string list;
  double value;
  bool in;
};

TEST(IsSizeInRanges, InclusiveBoundsOfEachForm) {
  // Exactly representable as a double, and the inclusive top of the plus form; the next double up,
  // 2048 higher, must already be outside.
  const double two63 = 9223372036854775808.0;
  const InRangeCase cases[] = {
      {u"1-5", 1, true},       {u"1-5", 5, true},        {u"1-5", 3.3, true},
      {u"1-5", 0.999, false},  {u"1-5", 5.0001, false},
      {u"5-1", 1, true},       {u"5-1", 5, true},        {u"5-1", 0.5, false},  {u"5-1", 6, false},
      {u"10-", 0, true},       {u"10-", 10, true},       {u"10-", 10.5, false},
      {u"20+", 20, true},      {u"20+", 19.99, false},   {u"20+", two63, true},
      {u"20+", std::nextafter(two63, INFINITY), false},
      {u"1.5-2.5", 2, true},   {u"1.5-2.5", 1.5, true},  {u"1.5-2.5", 2.6, false},
      {u"1－5", 3, true},      {u"5＋", 1e18, true},     {u"5－", 0, true},     {u"5－", 6, false},
      {u"1-5,20+", 10, false}, {u"1-5,20+", 25, true},   {u"1-5，20+", 25, true},
      {u"0.0001-0.0002", 0.00015, true}, {u"0.0001-0.0002", 0.0003, false},
      {u"0-0", 0, true},       {u"0-0", 1e-300, false},
      {u"", 0, false},
      // Lists that were not normalised: a malformed item is skipped, the
      // rest still count.
      {u"x,1-5", 2, true},     {u" 1-5", 2, false},
      // Above 2^63 the plus form holds nothing: its lower bound is past its upper.
      {u"9223372036854775809+", 1e19, false},
      {u"99999999999999999999+", 1e20, false},
      // Numbers beyond a double's range are infinite, not an error.
      {std::u16string(400, u'9') + u"-", 1e300, true},
      {std::u16string(400, u'9') + u"+", 1e300, false},
      {u"0." + std::u16string(400, u'0') + u"1-", 0, true},
      {u"0." + std::u16string(400, u'0') + u"1-", 1e-300, false},
  };
  for (const InRangeCase& c : cases) EXPECT_EQ(IsSizeInRanges(c.list, c.value), c.in) << U16ToUtf8(c.list) << " " << c.value;
}

TEST(IsSizeInRanges, NotANumberIsInNoRange) {
  // NaN compares false with any bound, so a check written as "not below and not above" would let
  // it in.
  EXPECT_FALSE(IsSizeInRanges(u"0+", std::numeric_limits<double>::quiet_NaN()));
}

// The decimal point is "." whatever the locale says.
TEST(IsSizeInRanges, NumbersIgnoreTheLocale) {
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"})
    if (std::setlocale(LC_NUMERIC, name)) {
      // A successful setlocale is not enough: without a real comma the test would prove nothing.
      comma = std::localeconv()->decimal_point[0] == ',';
      break;
    }
  if (!comma) {
    // Must come before the skip, which returns from the test at once.
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no German locale installed";
  }
  // A parser that expected a comma would stop at the points and read 1-2, which leaves out 2.25
  // and takes in 1.25, so both results would flip.
  const bool inside = IsSizeInRanges(u"1.5-2.5", 2.25);
  const bool below = IsSizeInRanges(u"1.5-2.5", 1.25);
  const std::u16string normalized = NormalizeSizeRanges(u"1,5-2");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(inside);
  EXPECT_FALSE(below);
  EXPECT_EQ(normalized, u"5-2");
}

TEST(SizeInUnit, DividesByPowersOf1024ForTheExactUnitTexts) {
  const struct {
    std::u16string unit;
    int64_t bytes;
    // Compared exactly, which works because dividing these counts by a power of two loses nothing:
    // 5242881 / 1048576 is 5 + 2^-20.
    double value;
  } cases[] = {
      {u"Byte", 5242881, 5242881},
      {u"KB", 10240, 10},
      {u"KB", 1536, 1.5},
      {u"MB", 5242880, 5},
      {u"MB", 5242881, 5.00000095367431640625},
      {u"GB", 1610612736, 1.5},
      {u"GB", 0, 0},
      // Any other text leaves the count as it is, case included.
      {u"kb", 2048, 2048},
      {u"Mb", 2048, 2048},
      {u"", 2048, 2048},
      {u" MB", 2048, 2048},
      {u"TB", 2048, 2048},
      {u"MB", -1048576, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeInUnit(c.unit, c.bytes), c.value) << U16ToUtf8(c.unit) << " " << c.bytes;
}

}  // namespace
}  // namespace pelmora
