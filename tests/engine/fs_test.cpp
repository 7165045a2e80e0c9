/*
 * Exercises the path helpers against the real file system: existence checks, joining, full and
 * extended forms, folder creation, free space and volume labels. Tests that need files or folders
 * work in a TempDir of their own, so none depends on what another left behind. Table tests use
 * EXPECT and print the path, so one bad row does not hide the next. Rows that hold on one system
 * alone sit under _WIN32 or its else branch.
 */
#include "fs/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "errors.h"
#include "fixtures.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {
namespace {

using test::TempDir;

TEST(FileSystem, FileAndFolderExistence) {
  TempDir dir;
  test::WriteBytes(dir / u"a.docx", "x");
  ASSERT_TRUE(DirectoryExists(dir.path()));
  // The folder carries a document's extension, so an answer guessed from the name would fail its
  // row.
  ForceDirectories(dir / u"folder.docx");
  const struct {
    std::u16string path;
    bool file, folder;
  } cases[] = {
      {dir / u"a.docx", true, false},
      {dir / u"folder.docx", false, true},
      {dir / u"missing.docx", false, false},
      {u"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << U16ToUtf8(c.path);
    EXPECT_EQ(DirectoryExists(c.path), c.folder) << U16ToUtf8(c.path);
  }
}

// A separator goes in only when the folder does not end in one. An empty folder must give the bare
// name: a separator there would turn a relative path into one from the root.
TEST(FileSystem, JoinPathAddsOneSeparator) {
  const std::u16string sep(1, kPathSeparator);
  EXPECT_EQ(JoinPath(u"a", u"b.png"), u"a" + sep + u"b.png");
  EXPECT_EQ(JoinPath(u"a" + sep, u"b.png"), u"a" + sep + u"b.png");
  EXPECT_EQ(JoinPath(u"", u"b.png"), u"b.png");
#ifdef _WIN32
  EXPECT_EQ(JoinPath(u"C:/x/", u"b.png"), u"C:/x/b.png");
#endif
}

TEST(FileSystem, FullPathCountsFromTheCurrentFolder) {
  const std::u16string full = FullPath(u"pics");
  // The last 5 characters are the separator and "pics". The size test comes first because size() -
  // 5 would wrap round on a shorter string and make compare throw.
  EXPECT_TRUE(full.size() > 5 && full.compare(full.size() - 5, 5, std::u16string(1, kPathSeparator) + u"pics") == 0)
      << U16ToUtf8(full);
#ifdef _WIN32
  // Expects the test to run from a folder on a lettered drive, not from a network share.
  EXPECT_EQ(full[1], u':');
#else
  EXPECT_EQ(full[0], u'/');
#endif
}

// The form every file-system call is handed on Windows: the extended form
// of the full path, whatever form the user typed.
TEST(FileSystem, ExtendedFormOfFullPaths) {
  // Pure text work with the backslashes written out, so these rows run on every platform. The
  // input counts as full already; relative paths and dots are the matter of SystemPath below.
  const struct {
    const char16_t* full;
    const char16_t* extended;
  } cases[] = {
      {u"C:\\docs\\a.docx", u"\\\\?\\C:\\docs\\a.docx"},
      {u"C:\\docs\\pics\\", u"\\\\?\\C:\\docs\\pics"},       // trailing separator dropped
      {u"C:\\docs\\pics\\\\", u"\\\\?\\C:\\docs\\pics"},
      {u"C:\\", u"\\\\?\\C:\\"},                                 // a drive root keeps its own
      {u"\\\\server\\share\\pics", u"\\\\?\\UNC\\server\\share\\pics"},
      {u"\\\\server\\share\\", u"\\\\?\\UNC\\server\\share\\"},    // so does a share
      {u"\\\\server\\share\\pics\\", u"\\\\?\\UNC\\server\\share\\pics"},
      {u"\\\\.\\C:\\docs", u"\\\\?\\C:\\docs"},                 // the device form
      {u"\\\\?\\C:\\docs\\", u"\\\\?\\C:\\docs\\"},             // extended already: as it is
      {u"\\\\?\\UNC\\s\\x\\..\\y", u"\\\\?\\UNC\\s\\x\\..\\y"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedForm(c.full), c.extended) << U16ToUtf8(c.full);
}

#ifdef _WIN32
TEST(FileSystem, SystemPathIsTheExtendedFullPath) {
  // Cuts the separator and the "x": C:\work\x gives C:\work. From a drive root, C:\x gives C:, so
  // the rows below can add their own backslash in both cases.
  const std::u16string cwd = FullPath(u"x").substr(0, FullPath(u"x").size() - 2);  // the current folder
  const std::u16string drive = cwd.substr(0, 2);
  const std::u16string longName(300, u'n');
  // The row with ".." adds a backslash only when FullPath(u"..") lacks one; at a drive root it
  // ends in one already and the expected path would get two.
  const struct {
    std::u16string typed;
    std::u16string system;
  } cases[] = {
      {u"C:\\docs\\a.docx", u"\\\\?\\C:\\docs\\a.docx"},
      {u"c:/docs/pics/", u"\\\\?\\c:\\docs\\pics"},                       // forward slashes, trailing one
      {u"C:\\docs\\.\\old\\..\\pics\\.", u"\\\\?\\C:\\docs\\pics"},           // "." and ".."
      {u"C:\\..\\..\\docs", u"\\\\?\\C:\\docs"},                           // no climbing above the root
      {u"\\\\server\\share\\a\\..\\pics", u"\\\\?\\UNC\\server\\share\\pics"},
      {u"//server/share/pics/", u"\\\\?\\UNC\\server\\share\\pics"},
      {u"\\\\?\\C:\\docs\\..\\x/", u"\\\\?\\C:\\docs\\..\\x/"},               // extended already: untouched
      {u"pics\\2024", u"\\\\?\\" + cwd + u"\\pics\\2024"},                // relative: from the current folder
      {u"..\\" + longName, u"\\\\?\\" + FullPath(u"..") + (FullPath(u"..").back() == u'\\' ? u"" : u"\\") + longName},
      {u"\\pics", u"\\\\?\\" + drive + u"\\pics"},                          // root of the current drive
      {u"C:\\" + longName + u"\\" + longName, u"\\\\?\\C:\\" + longName + u"\\" + longName},  // past MAX_PATH
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemPath(c.typed), c.system) << U16ToUtf8(c.typed);
}
#else
TEST(FileSystem, SystemPathIsThePathItselfOutsideWindows) {
  // The ".." has to stay: where pics is a symbolic link, shortening the text to "a" could name a
  // different file.
  EXPECT_EQ(SystemPath(u"pics/../a"), u"pics/../a");
  EXPECT_EQ(ShellPath(u"pics"), u"pics");
}
#endif

TEST(FileSystem, ForceDirectoriesMakesEveryMissingParent) {
  TempDir dir;
  const std::u16string deep = JoinPath(JoinPath(dir / u"a", u"b"), u"图片");
  ForceDirectories(deep);
  EXPECT_TRUE(DirectoryExists(deep));
  ForceDirectories(deep);  // existing is fine
  EXPECT_TRUE(DirectoryExists(deep));
}

TEST(FileSystem, ForceDirectoriesNamesTheFolderWhenAFileIsInTheWay) {
  TempDir dir;
  test::WriteBytes(dir / u"blocker", "x");
  // The file blocks the parent, not the last folder, yet the message must give the whole wanted
  // path.
  const std::u16string wanted = JoinPath(dir / u"blocker", u"pics");
  try {
    ForceDirectories(wanted);
    // Without this a call that returned quietly would pass, since the checks sit in the handler.
    FAIL() << "no error";
  } catch (const EngineError& e) {
    const std::string text = U16ToUtf8(e.message());
    EXPECT_NE(text.find("无法创建文件夹"), std::string::npos) << text;
    EXPECT_NE(text.find(U16ToUtf8(wanted)), std::string::npos) << text;
    EXPECT_NE(text.find("已有同名文件"), std::string::npos) << text;
  }
  EXPECT_EQ(test::ReadBytes(dir / u"blocker"), "x");
}

TEST(FileSystem, FreeSpaceOfAFolderStillToBeMadeIsThatOfItsVolume) {
  TempDir dir;
  const int64_t here = GetFreeSpaceFor(dir.path());
  // None of these three levels exists, so the figure has to come from a folder above them.
  const int64_t below = GetFreeSpaceFor(JoinPath(JoinPath(dir / u"not", u"yet"), u"made"));
  // Two failed queries answering 0 would agree with each other, so a real figure is required
  // before comparing.
  ASSERT_GT(here, 0);
  // Other programs write meanwhile; the two must be the same volume's figure.
  EXPECT_LT(std::llabs(here - below), int64_t{64} << 20);
  EXPECT_EQ(GetFreeSpaceFor(u""), 0);
}

#ifdef _WIN32
// Bit i of the mask stands for the letter u'A' + i. The search runs from Z (25) down to C (2) and
// leaves out A and B. It returns 0 when every letter is taken, which callers must check.
char16_t MissingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (int i = 25; i >= 2; --i)
    if (!(drives & (1u << i))) return static_cast<char16_t>(u'A' + i);
  return 0;
}

TEST(FileSystem, ForceDirectoriesOnAMissingDriveNamesTheFolder) {
  const char16_t drive = MissingDrive();
  ASSERT_NE(drive, 0);
  const std::u16string path = std::u16string(1, drive) + u":\\pics\\2024";
  try {
    ForceDirectories(path);
    FAIL() << "no error";
  } catch (const EngineError& e) {
    // rfind from position 0 tests for a prefix. The reason after the opening bracket is left open.
    EXPECT_EQ(e.message().rfind(u"无法创建文件夹：" + path + u"（", 0), 0u) << U16ToUtf8(e.message());
  }
}

TEST(FileSystem, DriveFreeSpaceAsksTheDriveRoot) {
  TempDir dir;
  const char16_t letter = dir.path()[0];
  const int64_t drive = GetDriveFreeSpace(letter);
  ASSERT_GT(drive, 0);
  // Holds only while the temporary folder lies on the drive's own volume, not on one mounted in a
  // folder.
  EXPECT_LT(std::llabs(drive - GetFreeSpaceFor(dir.path())), int64_t{64} << 20);
  // A drive that does not exist answers 0.
  ASSERT_NE(MissingDrive(), 0);
  EXPECT_EQ(GetDriveFreeSpace(MissingDrive()), 0);
}
#endif

TEST(FileSystem, VolumeLabelIsTheDriveLetterAsTypedOrTheVolumeRoot) {
  EXPECT_EQ(VolumeLabelFor(u"d:\\pics"), u"d");
  EXPECT_EQ(VolumeLabelFor(u"D:\\pics"), u"D");
  EXPECT_EQ(VolumeLabelFor(u"q:"), u"q");
  TempDir dir;
  const std::u16string deep = JoinPath(dir / u"not", u"made");
#ifdef _WIN32
  // Without a drive letter: the root of the volume that holds it, which is
  // the drive's root or a folder a volume is mounted on.
  const std::u16string full = FullPath(u"pics");
  const std::u16string label = VolumeLabelFor(u"pics");
  // The shortest root, such as C:\, has three characters.
  ASSERT_GE(label.size(), 3u);
  EXPECT_EQ(full.compare(0, label.size(), label), 0) << U16ToUtf8(label);
  EXPECT_EQ(label.back(), u'\\');
#else
  const std::u16string label = VolumeLabelFor(deep);
  // An empty label would count as a prefix of any path and pass the next check. Which mount point
  // holds the folder differs by machine, so only the prefix is compared.
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(deep.compare(0, label.size(), label), 0) << U16ToUtf8(label);
  EXPECT_EQ(VolumeLabelFor(u"/"), u"/");
#endif
}

}  // namespace
}  // namespace pelmora
