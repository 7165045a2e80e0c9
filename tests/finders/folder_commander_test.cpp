// Total Commander, XYplorer and Xplorer2 folders read from fake peers.
#include <gtest/gtest.h>

#include <cstdio>

#include "answer_probe.h"
#include "commander_folders.h"
#include "folder_support.h"
#include "open_folder.h"

using namespace pelmora;
using pelmora_test::DeepFolder;
using pelmora_test::Peer;
using pelmora_test::StackTopDown;

namespace {

struct CommanderCase {
  const char* what;
  const wchar_t* active;
  std::wstring left, right;
  const wchar_t* which;
  std::wstring expected;
};

class TotalCommanderTest : public testing::TestWithParam<CommanderCase> {};

// Deeper than the 255 characters a fixed buffer once cut it to.
const std::wstring kDeep = DeepFolder(400);

TEST_P(TotalCommanderTest, ReadsTheAskedPanel) {
  const CommanderCase& c = GetParam();
  Peer tc({std::wstring(L"tc|1|") + c.active + L"|" + c.left + L"|" + c.right});
  ASSERT_TRUE(tc.started());
  TOpenedFolderInfo info;
  info.FolderPath = L"stale";
  GetTotalCommanderFolder(c.which, info);
  EXPECT_EQ(info.hFolderManager, tc.window(0));
  EXPECT_EQ(info.FolderPath, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, TotalCommanderTest,
    testing::Values(
        CommanderCase{"LeftActiveSource", L"1", L"C:\\Left\\*.*", L"D:\\Right\\", L"SourceFolder", L"C:\\Left"},
        CommanderCase{"RightActiveSource", L"2", L"C:\\Left\\*.*", L"D:\\Right\\", L"SourceFolder", L"D:\\Right"},
        CommanderCase{"RightActiveSubtend", L"2", L"C:\\Left\\*.*", L"D:\\Right\\", L"SubtendFolder", L"C:\\Left"},
        CommanderCase{"LeftActiveSubtend", L"1", L"C:\\Left\\*.*", L"D:\\Right\\", L"SubtendFolder", L"D:\\Right"},
        CommanderCase{"LeftByName", L"2", L"C:\\Left\\*.*", L"D:\\Right\\", L"LeftFolder", L"C:\\Left"},
        CommanderCase{"RightByName", L"1", L"C:\\Left\\*.*", L"D:\\Right\\", L"RightFolder", L"D:\\Right"},
        CommanderCase{"NameCaseIgnored", L"1", L"C:\\Left\\*.*", L"D:\\Right", L"sOURCEfOLDER", L"C:\\Left"},
        CommanderCase{"DriveRootKeepsItsBackslash", L"1", L"C:\\*.*", L"D:\\", L"SourceFolder", L"C:\\"},
        CommanderCase{"MaskNotEndingInTrimCharStays", L"1", L"C:\\Docs\\*.txt", L"D:\\", L"SourceFolder", L"C:\\Docs\\*.txt"},
        CommanderCase{"NonAsciiPath", L"1", L"C:\\文档 ก\\*.*", L"D:\\", L"SourceFolder", L"C:\\文档 ก"},
        CommanderCase{"DeepFolderComesBackWhole", L"1", kDeep + L"\\*.*", L"D:\\", L"SourceFolder", kDeep},
        CommanderCase{"UnknownPanelName", L"1", L"C:\\Left", L"D:\\Right", L"MiddleFolder", L""},
        CommanderCase{"NoActivePanelAnswer", L"0", L"C:\\Left", L"D:\\Right", L"SourceFolder", L""},
        CommanderCase{"EmptyPathLine", L"1", L"", L"D:\\Right", L"SourceFolder", L""}),
    [](const testing::TestParamInfo<CommanderCase>& i) { return std::string(i.param.what); });

struct PathLineCase {
  const wchar_t* line;
  const wchar_t* folder;
};

TEST(TotalCommander, PathLineTrimmingKeepsARootsBackslash) {
  const PathLineCase cases[] = {
      {L"C:\\*.*", L"C:\\"},
      {L"c:\\", L"c:\\"},
      {L"C:\\Docs\\*.*", L"C:\\Docs"},
      {L"C:\\Docs\\", L"C:\\Docs"},
      {L"\\\\server\\share\\*.*", L"\\\\server\\share\\"},
      {L"\\\\server\\share\\", L"\\\\server\\share\\"},
      {L"\\\\server\\share\\sub\\*.*", L"\\\\server\\share\\sub"},
      {L"\\\\服务器\\共享\\*.*", L"\\\\服务器\\共享\\"},
      {L"C:\\Docs\\*.txt", L"C:\\Docs\\*.txt"},
      {L"*.*", L""},
      {L"", L""},
  };
  for (const PathLineCase& c : cases) {
    EXPECT_EQ(FolderOfPathLine(c.line), c.folder) << testing::PrintToString(std::wstring(c.line));
  }
}

TEST(TotalCommander, NoWindowGivesNothing) {
  TOpenedFolderInfo info;
  info.hFolderManager = reinterpret_cast<HWND>(1);
  info.FolderPath = L"stale";
  GetTotalCommanderFolder(L"SourceFolder", info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

TEST(TotalCommander, TheTopmostOfTwoIsRead) {
  Peer peer({L"tc|1|1|C:\\Lower|D:\\", L"tc|1|1|C:\\Upper|D:\\"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(1), peer.window(0)});
  TOpenedFolderInfo info;
  GetTotalCommanderFolder(L"SourceFolder", info);
  EXPECT_EQ(info.hFolderManager, peer.window(1));
  EXPECT_EQ(info.FolderPath, L"C:\\Upper");
}

struct AddressCase {
  const char* what;
  std::wstring first, second, expected;
};

class XYplorerAddressTest : public testing::TestWithParam<AddressCase> {};

// The peer puts decoy edits (wrong parent, wrong grandparent) before the
// two fitting ones.
TEST_P(XYplorerAddressTest, TakesFirstNonEmptyFittingEdit) {
  const AddressCase& c = GetParam();
  Peer xy({L"xy|1|D:\\Pictures - XYplorer 24.1|" + c.first + L"|" + c.second});
  ASSERT_TRUE(xy.started());
  TOpenedFolderInfo info;
  GetXYplorerFolder(info);
  EXPECT_EQ(info.hFolderManager, xy.window(0));
  EXPECT_EQ(info.FolderPath, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, XYplorerAddressTest,
    testing::Values(AddressCase{"First", L"D:\\Pictures", L"E:\\Other", L"D:\\Pictures"},
                    AddressCase{"EmptyFirstIsSkipped", L"", L"E:\\Other 其他", L"E:\\Other 其他"},
                    AddressCase{"NoneWithText", L"", L"", L""},
                    AddressCase{"DeepFolderWhole", kDeep, L"", kDeep},
                    // The first edit claims 2^31 - 1 characters: no buffer is made, and the look-up
                    // stops there as for an edit that does not answer.
                    AddressCase{"HugeLengthGivesNothing", L"D:\\Pictures|E:\\Other|huge", L"", L""}),
    [](const testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.what); });

TEST(XYplorerWindow, TitleDecidesAndHiddenOnesAreSkipped) {
  Peer peer({L"thunder|1|Some VB program", L"xy|0|hidden - xyplorer|C:\\Hidden|", L"xy|1|C:\\ - XYPLORER|C:\\Shown|"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1), peer.window(2)});
  EXPECT_EQ(GetXYplorerWindow(), peer.window(2));
  TOpenedFolderInfo info;
  GetXYplorerFolder(info);
  EXPECT_EQ(info.FolderPath, L"C:\\Shown");
}

TEST(XYplorerWindow, NoneGivesNothing) {
  Peer peer({L"thunder|1|Some VB program"});
  ASSERT_TRUE(peer.started());
  TOpenedFolderInfo info;
  info.FolderPath = L"stale";
  GetXYplorerFolder(info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

TEST(Xplorer2, ReadsTheToolbarComboNotTheDecoy) {
  Peer x2({L"x2|1|F:\\Music\\Älbum ก"});
  ASSERT_TRUE(x2.started());
  TOpenedFolderInfo info;
  GetXplorer2Folder(info);
  EXPECT_EQ(info.hFolderManager, x2.window(0));
  EXPECT_EQ(info.FolderPath, L"F:\\Music\\Älbum ก");
}

TEST(Xplorer2, DeepFolderComesBackWhole) {
  Peer x2({L"x2|1|" + kDeep});
  ASSERT_TRUE(x2.started());
  TOpenedFolderInfo info;
  GetXplorer2Folder(info);
  EXPECT_EQ(info.FolderPath, kDeep);
}

TEST(Xplorer2, EmptyAddressOrNoWindowGivesNoPath) {
  {
    Peer x2({L"x2|1|"});
    ASSERT_TRUE(x2.started());
    TOpenedFolderInfo info;
    GetXplorer2Folder(info);
    EXPECT_EQ(info.hFolderManager, x2.window(0));
    EXPECT_EQ(info.FolderPath, L"");
  }
  TOpenedFolderInfo info;
  GetXplorer2Folder(info);
  EXPECT_EQ(info.hFolderManager, nullptr);
}

// A manager that stops processing messages when asked: the look-up gives no
// folder after one bounded wait instead of waiting for it, and the calling
// thread answers messages sent to it all the while.
struct HungCase {
  const char* what;
  std::wstring window;
};

class HungManagerTest : public testing::TestWithParam<HungCase> {};

TEST_P(HungManagerTest, GivesNoFolderWithinTheBoundAndTheCallerKeepsAnswering) {
  Peer peer({GetParam().window});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0)});
  ASSERT_EQ(GetForemostFolderManager(), peer.window(0));

  pelmora_test::ThreadWindow own;
  pelmora_test::AnswerProbe probe(own.get());
  ULONGLONG start = GetTickCount64();
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  ULONGLONG took = GetTickCount64() - start;
  probe.Stop();

  EXPECT_EQ(info.FolderPath, L"");
  // One unanswered message ends the look-up; a generous bound proves it.
  EXPECT_LT(took, 10000u);
  EXPECT_GT(probe.asked(), 0);
  EXPECT_EQ(probe.unanswered(), 0);
  std::printf("[ measured ] %s: look-up %llu ms; own window asked %d times, slowest answer %lu ms\n",
              GetParam().what, took, probe.asked(), static_cast<unsigned long>(probe.worstMs()));
}

INSTANTIATE_TEST_SUITE_P(
    Managers, HungManagerTest,
    testing::Values(HungCase{"TotalCommander", L"tc|1|1|C:\\Left\\*.*|D:\\|hang"},
                    HungCase{"XYplorer", L"xy|1|C:\\ - XYplorer|C:\\Shown|D:\\Second|hang"}),
    [](const testing::TestParamInfo<HungCase>& i) { return std::string(i.param.what); });

}  // namespace
