// The walk down the window stack and the entry, with managers whose folders
// need no Explorer collection.
#include <gtest/gtest.h>

#include "folder_support.h"
#include "open_folder.h"

using namespace pelmora;
using pelmora_test::Peer;
using pelmora_test::StackTopDown;

namespace {

TEST(OpenedFolder, NoManagerAtAllGivesNothing) {
  Peer peer({L"plain|1|editor", L"thunder|1|VB tool", L"explore|0"});
  ASSERT_TRUE(peer.started());
  TOpenedFolderInfo info;
  info.hFolderManager = reinterpret_cast<HWND>(1);
  info.FolderPath = L"stale";
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

struct WalkCase {
  const char* what;
  std::vector<std::wstring> topDown;  // peer windows, the first topmost
  size_t expectedWindow;              // index into topDown
  std::wstring expectedPath;
};

class WalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, FirstManagerDownTheStackIsRead) {
  const WalkCase& c = GetParam();
  Peer peer(c.topDown);
  ASSERT_TRUE(peer.started());
  if (c.topDown.size() == 3) StackTopDown({peer.window(0), peer.window(1), peer.window(2)});
  if (c.topDown.size() == 2) StackTopDown({peer.window(0), peer.window(1)});
  EXPECT_EQ(GetForemostFolderManager(), peer.window(c.expectedWindow));
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  // A folder always comes with its window; a failed read leaves neither.
  EXPECT_EQ(info.hFolderManager, c.expectedPath.empty() ? nullptr : peer.window(c.expectedWindow));
  EXPECT_EQ(info.FolderPath, c.expectedPath);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, WalkTest,
    testing::Values(
        WalkCase{"OtherProgramsAboveAreSkipped", {L"plain|1|a", L"thunder|1|b", L"tc|1|2|C:\\L|D:\\R\\*.*"}, 2, L"D:\\R"},
        WalkCase{"HiddenTotalCommanderOnTop", {L"tc|0|1|C:\\Hidden\\|D:\\", L"x2|1|E:\\x2"}, 0, L"C:\\Hidden"},
        WalkCase{"XYplorerAboveTotalCommander", {L"xy|1|XYplorer|F:\\XY|", L"tc|1|1|C:\\TC|D:\\"}, 0, L"F:\\XY"},
        WalkCase{"Xplorer2AboveXYplorer", {L"x2|1|G:\\X2", L"xy|1|XYplorer|F:\\XY|"}, 0, L"G:\\X2"},
        WalkCase{"HiddenXYplorerStopsTheWalkButIsNotRead", {L"xy|0|xyplorer hidden|H:\\XY|", L"tc|1|1|C:\\TC|D:\\"}, 0, L""}),
    [](const testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.what); });

TEST(OpenedFolder, EmbeddedExplorerViewIsFoundThroughItsHost) {
  Peer peer({L"host|1|地址: C:\\嵌入 view", L"tc|1|1|C:\\TC|D:\\"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  HWND w = GetForemostFolderManager();
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w, peer.window(0));
  EXPECT_EQ(GetParent(w), peer.window(0));
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, w);
  EXPECT_EQ(info.FolderPath, L"C:\\嵌入 view");
}

TEST(OpenedFolder, OldExplorerClassIsFoundButNotRead) {
  Peer peer({L"explore|1"});
  ASSERT_TRUE(peer.started());
  EXPECT_EQ(GetForemostFolderManager(), peer.window(0));
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

TEST(OpenedFolder, ManagerNameIsTriedWhenTheForemostYieldsNothing) {
  Peer peer({L"free|1", L"tc|1|1|C:\\By Name\\|D:\\"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.FolderPath, L"");
  GetOpenedFolderInfo(L"totalcommander", false, info);
  EXPECT_EQ(info.hFolderManager, peer.window(1));
  EXPECT_EQ(info.FolderPath, L"C:\\By Name");
}

struct NameCase {
  const char* what;
  const wchar_t* name;
  size_t expectedWindow;  // 99: none
  std::wstring expectedPath;
};

class ManagerNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ManagerNameTest, ReadsTheNamedManager) {
  Peer peer({L"tc|1|2|C:\\|D:\\TC right\\*.*", L"xy|1|XYplorer|E:\\XY|", L"x2|1|F:\\X2", L"free|1"});
  ASSERT_TRUE(peer.started());
  TOpenedFolderInfo info;
  info.FolderPath = L"stale";
  GetFolderByManagerName(GetParam().name, false, info);
  EXPECT_EQ(info.hFolderManager, GetParam().expectedWindow == 99 ? nullptr : peer.window(GetParam().expectedWindow));
  EXPECT_EQ(info.FolderPath, GetParam().expectedPath);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ManagerNameTest,
    testing::Values(NameCase{"TotalCommander", L"TotalCommander", 0, L"D:\\TC right"},
                    NameCase{"XYplorerAnyCase", L"XYPLORER", 1, L"E:\\XY"},
                    NameCase{"Xplorer2", L"xplorer2", 2, L"F:\\X2"},
                    NameCase{"FreeCommanderNeverReads", L"FreeCommander", 99, L""},
                    NameCase{"UnknownName", L"Finder", 99, L""},
                    NameCase{"EmptyName", L"", 99, L""}),
    [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.what); });

}  // namespace
