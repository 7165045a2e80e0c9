#include "text/size_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {
namespace {

struct SizeCase {
  int64_t bytes;
  std::u16string text;
};

TEST(FormatByteSize, OneDecimalWithUnitsOfPowersOf1024) {
  const SizeCase cases[] = {
      {0, u"0 Byte"},
      {1, u"1 Byte"},
      {1023, u"1023 Byte"},
      {1024, u"1.0 KB"},
      {1126, u"1.1 KB"},
      {1536, u"1.5 KB"},
      {1048575, u"1024.0 KB"},  // the unit is chosen before rounding
      {1048576, u"1.0 MB"},
      {3565158, u"3.4 MB"},
      {1073741823, u"1024.0 MB"},
      {1073741824, u"1.0 GB"},
      {1610612736, u"1.5 GB"},
      {1099511627775, u"1024.0 GB"},
      {1099511627776, u"1.0 TB"},
      {INT64_MAX, u"8388608.0 TB"},
      // Halves go up, just below a half goes down.
      {1280, u"1.3 KB"},        // 1.25 exactly
      {1279, u"1.2 KB"},        // 1.2490...
      {1075, u"1.0 KB"},        // 1.0498...
      {1076, u"1.1 KB"},        // 1.0507...
      {1048064, u"1023.5 KB"},  // 1023.5 exactly
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FormatByteSize(1, c.bytes, u'.'), c.text) << c.bytes;
}

TEST(FormatByteSize, NegativeCountsStayInBytes) {
  EXPECT_EQ(FormatByteSize(1, -1, u'.'), u"-1 Byte");
  EXPECT_EQ(FormatByteSize(1, -5000, u'.'), u"-5000 Byte");
  EXPECT_EQ(FormatByteSize(1, INT64_MIN, u'.'), u"-9223372036854775808 Byte");
}

TEST(FormatByteSize, OtherNumbersOfDecimals) {
  const struct {
    int digits;
    int64_t bytes;
    std::u16string text;
  } cases[] = {
      {2, 1536, u"1.50 KB"},
      {2, 1126, u"1.10 KB"},     // 1.09960...
      {3, 3565158, u"3.400 MB"}, // 3.39999961...
      {7, 3565158, u"3.3999996 MB"},
      {12, 1025, u"1.000976562500 KB"},
      {12, INT64_MAX, u"8388607.999999999999 TB"},  // 2^23 - 2^-40
      {20, 1536, u"1.50000000000000000000 KB"},
      {37, 1024, u"1.0000000000000000000000000000000000000 KB"},
      {0, 1536, u"2 KB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.digits, c.bytes, u'.'), c.text) << c.digits << " " << c.bytes;
}

TEST(FormatByteSize, UsesTheGivenSeparator) {
  EXPECT_EQ(FormatByteSize(1, 1536, u','), u"1,5 KB");
  EXPECT_EQ(FormatByteSize(1, 1610612736, u','), u"1,5 GB");
  EXPECT_EQ(FormatByteSize(20, 1536, u','), u"1,50000000000000000000 KB");
  EXPECT_EQ(FormatByteSize(1, 1000, u','), u"1000 Byte");
}

// The one-separator overload follows the user's locale: whatever separator
// the locale reports is the one written.
TEST(UserLocale, FormatByteSizeUsesTheUserSeparator) {
  const char16_t sep = UserDecimalSeparator();
  EXPECT_EQ(FormatByteSize(1, 1536), std::u16string(u"1") + sep + u"5 KB");
}

#ifdef _WIN32
// Run again by the test script under a comma locale; there this checks the
// comma for real, in the default locale it checks the point.
TEST(UserLocale, WindowsSeparatorComesFromTheRegionalSettings) {
  wchar_t buf[8] = {};
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8), 1);
  EXPECT_EQ(UserDecimalSeparator(), static_cast<char16_t>(buf[0]));
  if (buf[0] == L',') {
    EXPECT_EQ(FormatByteSize(1, 1536), u"1,5 KB");
  } else if (buf[0] == L'.') {
    EXPECT_EQ(FormatByteSize(1, 1536), u"1.5 KB");
  }
}
#else
class UserLocaleC : public testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(UserLocaleC, SeparatorFollowsLcNumeric) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  EXPECT_EQ(UserDecimalSeparator(), u'.');
  EXPECT_EQ(FormatByteSize(1, 1536), u"1.5 KB");
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(UserDecimalSeparator(), u',');
  EXPECT_EQ(FormatByteSize(1, 1536), u"1,5 KB");
}
#endif

// Many decimals go through the C library, which writes the C locale's
// separator: the one asked for must still come out.
TEST(FormatByteSize, ManyDecimalsIgnoreTheCLocale) {
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = std::localeconv()->decimal_point[0] == ',';
      break;
    }
  const std::u16string point = FormatByteSize(20, 1536, u'.');
  const std::u16string other = FormatByteSize(20, 1536, u'\x066B');  // Arabic decimal separator
  std::setlocale(LC_NUMERIC, "C");
  if (!comma) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(point, u"1.50000000000000000000 KB");
  EXPECT_EQ(other, u"1\x066B" u"50000000000000000000 KB");
}

struct DurationCase {
  int64_t ms;
  std::u16string text;
};

TEST(FormatDuration, LeavesOutEveryZeroPart) {
  const DurationCase cases[] = {
      {0, u""},
      {45, u"45 毫秒"},
      {1000, u"1 秒"},
      {1250, u"1 秒 250 毫秒"},
      {61000, u"1 分 1 秒"},
      {3600000, u"1 小时"},
      {3723004, u"1 小时 2 分 3 秒 4 毫秒"},
      {86400000, u"1 天"},
      {90061001, u"1 天 1 小时 1 分 1 秒 1 毫秒"},
      {172800500, u"2 天 500 毫秒"},
      {3600001, u"1 小时 1 毫秒"},
      {86399999, u"23 小时 59 分 59 秒 999 毫秒"},
      // Beyond what 32-bit seconds hold (68 years): still counted right.
      {int64_t{3000000000} * 1000, u"34722 天 5 小时 20 分"},
  };
  for (const DurationCase& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace pelmora
