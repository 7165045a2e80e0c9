#include "documents/media_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace pelmora {
namespace {

TEST(MediaFolderFor, ByExtensionInAnyAsciiCase) {
  const struct {
    std::u16string path;
    std::u16string folder;
  } cases[] = {
      {u"D:\\a\\report.docx", u"\\word\\media"},
      {u"D:\\a\\report.DOCX", u"\\word\\media"},
      {u"book.Xlsx", u"\\xl\\media"},
      {u"\\\\server\\share\\talk.pptx", u"\\ppt\\media"},
      {u"text.odt", u"Pictures"},
      {u"sheet.ODS", u"Pictures"},
      {u"show.odp", u"Pictures"},
      {u"old.doc", u"\\word\\media"},
      {u"old.wps", u"\\word\\media"},
      {u"old.xls", u"\\xl\\media"},
      {u"old.et", u"\\xl\\media"},
      {u"old.ppt", u"\\ppt\\media"},
      {u"old.dps", u"\\ppt\\media"},
      {u"a.odg", u""},
      {u"a.docm", u""},
      {u"a.zip", u""},
      {u"docx", u""},
      {u"a.docx.bak", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaFolderFor(c.path), c.folder) << U16ToUtf8(c.path);
}

struct FolderCase {
  std::u16string entry;
  bool inWord;  // in "\word\media"
};

TEST(IsInMediaFolder, FolderPartEndsWithTheMediaFolder) {
  const FolderCase cases[] = {
      {u"word/media/image1.png", true},
      {u"word\\media\\image1.png", true},
      {u"word/media\\image1.png", true},
      {u"word/media/sub/a.png", false},
      {u"Word/Media/a.png", false},
      {u"word/mediax/a.png", false},
      {u"word/xmedia/a.png", false},
      {u"xword/media/a.png", false},
      {u"x/word/media/a.png", true},
      {u"a/b/c/word/media/a.png", true},
      {u"word/media/../media/a.png", true},
      {u"../../word/media/a.png", true},  // ".." at the root stays there
      {u"word/./media/a.png", true},
      {u"word/media/./a.png", true},
      {u"word/media/sub/../a.png", true},
      {u"word/media/../a.png", false},
      {u"word/a/../media/a.png", true},
      {u"word//media/a.png", true},
      {u"/word/media/a.png", true},
      {u"\\word\\media\\a.png", true},
      {u"word/media/", true},  // the folder's own entry
      {u"word/media", false},  // a file named media in word
      {u"media/a.png", false},
      {u"a.png", false},
      {u"", false},
      {u"xl/media/a.png", false},
      {u"word/media/..", true},  // the folder part is word/media; the name ".." is refused elsewhere
  };
  for (const FolderCase& c : cases)
    EXPECT_EQ(IsInMediaFolder(c.entry, u"\\word\\media"), c.inWord) << U16ToUtf8(c.entry);
}

TEST(IsInMediaFolder, OtherKindsAndNoKind) {
  EXPECT_TRUE(IsInMediaFolder(u"xl/media/image1.png", u"\\xl\\media"));
  EXPECT_TRUE(IsInMediaFolder(u"ppt/media/image1.png", u"\\ppt\\media"));
  EXPECT_FALSE(IsInMediaFolder(u"ppt/media/image1.png", u"\\xl\\media"));
  // No media folder (an unknown document kind) holds nothing.
  EXPECT_FALSE(IsInMediaFolder(u"word/media/image1.png", u""));
  EXPECT_FALSE(IsInMediaFolder(u"a/b.png", u""));
}

TEST(BareName, AfterTheLastSlashOrBackslash) {
  const struct {
    std::u16string entry, bare;
  } cases[] = {
      {u"word/media/image1.png", u"image1.png"}, {u"word\\media\\a.png", u"a.png"},
      {u"word/media\\x/b.png", u"b.png"},        {u"a.png", u"a.png"},
      {u"word/media/", u""},                     {u"", u""},
      {u"word/media/..", u".."},
  };
  for (const auto& c : cases) EXPECT_EQ(BareName(c.entry), c.bare) << U16ToUtf8(c.entry);
}

TEST(FileNameProblem, UsableNamesHaveNone) {
  for (const std::u16string name :
       {u"image1.png", u"图片 1.jpeg", u".png", u"a..b", u"CONSOLE.png", u"COM10.png", u"LPT0.png", u"COM.png",
        u"NULL", u"xCON", u"CON_1.png", u"a b.png", u" lead.png", u"emoji\xD83D\xDE00.png", u"100%.png",
        u"a#b$c.png"})
    EXPECT_EQ(FileNameProblem(name), u"") << U16ToUtf8(name);
  EXPECT_EQ(FileNameProblem(std::u16string(251, u'a') + u".png"), u"");  // 255 units exactly
}

TEST(FileNameProblem, UnusableNamesHaveAReason) {
  const std::u16string bad[] = {
      u"", u".", u"..",
      u"a<b.png", u"a>b.png", u"a:b.png", u"a\"b.png", u"a/b.png", u"a\\b.png", u"a|b.png", u"a?b.png", u"a*b.png",
      u"C:", u"a\tb.png", u"a\nb.png", u"\x01.png", u"a\x1F.png",
      u"CON", u"con", u"Con.png", u"PRN.txt", u"AUX", u"NUL.tar.gz", u"nul .png", u"COM1", u"com9.jpg", u"LPT1.png",
      u"lpt9", u"COM¹.png", u"LPT³", u"CONIN$", u"conout$.txt",
      u"a.", u"a ", u"a.png.", u"a.png ", u"...",
  };
  for (const std::u16string& name : bad) EXPECT_NE(FileNameProblem(name), u"") << U16ToUtf8(name);
  EXPECT_NE(FileNameProblem(std::u16string(252, u'a') + u".png"), u"");  // 256 units
  EXPECT_NE(FileNameProblem(std::u16string(1, u'\0')), u"");
}

TEST(FileNameProblem, ReasonsAreChinese) {
  // A reason names what is wrong, in the user's language.
  EXPECT_NE(FileNameProblem(u"CON.png").find(u"设备名"), std::u16string::npos);
  EXPECT_NE(FileNameProblem(u"a?b").find(u"?"), std::u16string::npos);
  EXPECT_NE(FileNameProblem(u"").find(u"文件名"), std::u16string::npos);
}

}  // namespace
}  // namespace pelmora
