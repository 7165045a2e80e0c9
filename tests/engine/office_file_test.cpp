#include "documents/office_file.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "fs/paths.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

using test::TempDir;

std::string SmallDocument() { return test::BuildZip({{"word/media/a.png", "png"}}); }

using test::OtherHolder;

bool OpensExclusively(const std::u16string& path) {
#ifdef _WIN32
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
#else
  const int fd = open(U16ToUtf8(path).c_str(), O_RDONLY);
  const bool ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return ok;
#endif
}

TEST(IsOfficeFile, ByNameAndContent) {
  TempDir dir;
  const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more", 17);
  const std::string zip = SmallDocument();
  const struct {
    std::u16string name;
    std::string content;
    bool expected;
  } cases[] = {
      {u"report.docx", zip, true},
      {u"old.doc", zip, true},  // a .docx saved under the old name: read by content
      {u"old.doc", kCompound, true},
      {u"book.XLS", kCompound, true},
      {u"talk.ppt", kCompound, true},
      {u"wps.wps", kCompound, true},
      {u"wps.et", kCompound, true},
      {u"wps.dps", zip, true},
      {u"text.odt", zip, true},
      {u"sheet.ods", zip, true},
      {u"show.odp", zip, true},
      {u"encrypted.docx", kCompound, true},  // Office keeps an encrypted package in a compound file
      {u"cut.doc", kCompound.substr(0, 7), false},
      {u"text.doc", "just some text", false},
      {u"template.dot", kCompound, false},
      {u"template.ott", zip, false},
      {u"msg.msg", kCompound, false},
      {u"book.xlsx", zip, true},
      {u"talk.pptx", zip, true},
      {u"report.DOCX", zip, true},
      {u"报告.Pptx", zip, true},
      {u"empty.docx", "", false},
      {u"short.docx", "PK\x03", false},
      {u"endonly.docx", test::EmptyZip(), false},  // PK 5 6: no entries
      {u"text.xlsx", "just some text", false},
      {u"macro.docm", zip, false},
      {u"template.dotx", zip, false},
      {u"macro.xlsm", zip, false},
      {u"template.potx", zip, false},
      {u"plain.zip", zip, false},
      {u"noext", zip, false},
      {u"docx", zip, false},
  };
  for (const auto& c : cases) {
    test::WriteBytes(dir / c.name, c.content);
    EXPECT_EQ(IsOfficeFile(dir / c.name), c.expected) << U16ToUtf8(c.name);
  }
}

TEST(IsOfficeFile, BlanksAndLineBreaksAroundThePathAreIgnored) {
  TempDir dir;
  const std::u16string path = dir / u"a.docx";
  test::WriteBytes(path, SmallDocument());
  EXPECT_TRUE(IsOfficeFile(u"  " + path + u"\r\n"));
  EXPECT_TRUE(IsOfficeFile(u"\t" + path + u" "));
  EXPECT_FALSE(IsOfficeFile(u"   "));
  EXPECT_FALSE(IsOfficeFile(u""));
}

TEST(IsOfficeFile, MissingFileAndFolderAreRefused) {
  TempDir dir;
  ForceDirectories(dir / u"folder.docx");
  EXPECT_FALSE(IsOfficeFile(dir / u"folder.docx"));
  EXPECT_FALSE(IsOfficeFile(dir / u"missing.docx"));
}

TEST(IsOfficeFile, RefusedWhileAnotherHandleHoldsIt) {
  TempDir dir;
  const std::u16string path = dir / u"held.docx";
  test::WriteBytes(path, SmallDocument());
  {
    OtherHolder other(path);
    EXPECT_FALSE(IsOfficeFile(path));
  }
  EXPECT_TRUE(IsOfficeFile(path));
}

TEST(IsOfficeFile, LeavesNothingOpen) {
  TempDir dir;
  const std::u16string path = dir / u"a.pptx";
  test::WriteBytes(path, SmallDocument());
  ASSERT_TRUE(IsOfficeFile(path));
  EXPECT_TRUE(OpensExclusively(path));
  ASSERT_FALSE(IsOfficeFile(dir / u"missing.pptx"));
  test::WriteBytes(dir / u"bad.pptx", "not a zip");
  ASSERT_FALSE(IsOfficeFile(dir / u"bad.pptx"));
  EXPECT_TRUE(OpensExclusively(dir / u"bad.pptx"));
}

}  // namespace
}  // namespace pelmora
