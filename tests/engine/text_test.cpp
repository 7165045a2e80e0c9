#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"

namespace pelmora {
namespace {

struct TrimCase {
  std::u16string text;
  std::u16string chars;
  bool ignoreCase;
  std::u16string both;   // TrimChars
  std::u16string right;  // TrimRightChars
};

TEST(TrimChars, RemovesSetCharactersFromTheEndsOnly) {
  const TrimCase cases[] = {
      {u"  a b  ", u"  ", false, u"a b", u"  a b"},
      {u" abc ", u" ", false, u"abc", u" abc"},
      {u"\"C:\\dir\\\"", u"\"", false, u"C:\\dir\\", u"\"C:\\dir\\"},
      {u"   ", u" ", false, u"", u""},
      {u"", u" ", false, u"", u""},
      {u" x ", u"", false, u" x ", u" x "},
      {u"AxbA", u"a", false, u"AxbA", u"AxbA"},
      {u"AxbA", u"a", true, u"xb", u"Axb"},
      {u"axbA", u"A", true, u"xb", u"axb"},
      // Only ASCII letters fold: Ä and ä stay apart.
      {u"ÄxÄ", u"ä", true, u"ÄxÄ", u"ÄxÄ"},
      {u"\r\rline1\rline2\r", u"\r", false, u"line1\rline2", u"\r\rline1\rline2"},
      // The Total Commander label: a mask and the separator before it go.
      {u"C:\\Users\\me\\*.*", u"*.\\", false, u"C:\\Users\\me", u"C:\\Users\\me"},
      {u"***", u"*.\\", false, u"", u""},
      {u"**x", u"*.\\", false, u"x", u"**x"},
      // Order and repeats in the set do not matter.
      {u"xyzabcyx", u"yxyx", false, u"zabc", u"xyzabc"},
      // Each half of a surrogate pair is a character of its own.
      {u"\xD83D\xDE00" u"a\xD83D", u"\xD83D", false, u"\xDE00" u"a", u"\xD83D\xDE00" u"a"},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(TrimChars(c.text, c.chars, c.ignoreCase), c.both) << U16ToUtf8(c.text);
    EXPECT_EQ(TrimRightChars(c.text, c.chars, c.ignoreCase), c.right) << U16ToUtf8(c.text);
  }
}

TEST(TrimChars, CaseIsIgnoredOnlyWhenAsked) {
  EXPECT_EQ(TrimChars(u"AxbA", u"a"), u"AxbA");  // the default is off
  EXPECT_EQ(TrimRightChars(u"xA", u"a"), u"xA");
}

TEST(TrimControlAndBlank, RemovesEverythingUpToSpaceAtBothEnds) {
  EXPECT_EQ(TrimControlAndBlank(u" \t\r\n\x01" u"a b\x1F \x7F"), u"a b\x1F \x7F");
  EXPECT_EQ(TrimControlAndBlank(u"\n\r\t  "), u"");
  EXPECT_EQ(TrimControlAndBlank(u"\x3000" u"x"), u"\x3000" u"x");  // an ideographic blank is not trimmed
  EXPECT_EQ(TrimControlAndBlank(u""), u"");
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower(u'A'), u'a');
  EXPECT_EQ(AsciiLower(u'Z'), u'z');
  EXPECT_EQ(AsciiLower(u'@'), u'@');
  EXPECT_EQ(AsciiLower(u'['), u'[');
  EXPECT_EQ(AsciiLower(u'Ä'), u'Ä');
  EXPECT_EQ(AsciiLower(u'Ａ'), u'Ａ');
  EXPECT_TRUE(EqualsNoCaseAscii(u"Report.DOCX", u"report.docx"));
  EXPECT_FALSE(EqualsNoCaseAscii(u"Ä.docx", u"ä.docx"));
  EXPECT_FALSE(EqualsNoCaseAscii(u"a.doc", u"a.docx"));
  EXPECT_TRUE(EndsWithNoCaseAscii(u"D:\\a\\report.DOCX", u".docx"));
  EXPECT_FALSE(EndsWithNoCaseAscii(u"docx", u".docx"));
  EXPECT_TRUE(EndsWithNoCaseAscii(u"x", u""));
}

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf8, RoundTripsWellFormedText) {
  const Utf8Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA4", u"ä"},
      {"\xE5\x9B\xBE\xE7\x89\x87", u"图片"},
      {"\xEF\xBF\xBF", u"\xFFFF"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},   // U+1F600
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},   // U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8ToU16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(U16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf8, IllFormedInputBecomesReplacementCharacters) {
  const Utf8Case cases[] = {
      {"\x80", u"\xFFFD"},                          // lone continuation byte
      {"a\xFF" "b", u"a\xFFFD" u"b"},               // never valid
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                // overlong "/"
      {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},      // overlong, three bytes
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},      // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
      {"\xE5\x9B", u"\xFFFD"},                      // cut short at the end
      {"\xE5\x9B" "x", u"\xFFFD" u"x"},             // cut short, then ASCII
      {"\xF0\x9F\x98", u"\xFFFD"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(Utf8ToU16(c.utf8), c.utf16);
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(U16ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(U16ToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(U16ToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD");
}

TEST(ToU16, WritesPlainDecimalDigits) {
  EXPECT_EQ(ToU16(0), u"0");
  EXPECT_EQ(ToU16(1234567), u"1234567");
  EXPECT_EQ(ToU16(-42), u"-42");
  EXPECT_EQ(ToU16(9223372036854775807LL), u"9223372036854775807");
  EXPECT_EQ(ToU16(-9223372036854775807LL - 1), u"-9223372036854775808");
}

TEST(EngineError, WhatIsTheUtf8FormOfTheMessage) {
  try {
    throw EngineError(u"无法写入文件 a.png");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "\xE6\x97\xA0\xE6\xB3\x95\xE5\x86\x99\xE5\x85\xA5\xE6\x96\x87\xE4\xBB\xB6 a.png");
    EXPECT_EQ(dynamic_cast<const EngineError&>(e).message(), u"无法写入文件 a.png");
  }
}

}  // namespace
}  // namespace pelmora
