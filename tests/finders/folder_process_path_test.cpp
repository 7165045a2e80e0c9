// The executable behind a window, mapped from device form to a drive letter.
#include <gtest/gtest.h>

#include "folder_support.h"
#include "process_path.h"

using namespace pelmora;
using pelmora_test::Peer;
using pelmora_test::TempFolder;

namespace {

struct MapCase {
  const char* what;
  std::wstring devicePath;
  std::vector<DriveDevice> drives;
  std::wstring expected;
};

class MapDeviceTest : public testing::TestWithParam<MapCase> {};

TEST_P(MapDeviceTest, Maps) {
  EXPECT_EQ(MapDevicePathToDrive(GetParam().devicePath, GetParam().drives), GetParam().expected);
}

const std::vector<DriveDevice> kDrives = {
    {L"C:", L"\\Device\\HarddiskVolume1"}, {L"D:", L"\\Device\\HarddiskVolume3"}, {L"E:", L"\\Device\\CdRom0"}};

INSTANTIATE_TEST_SUITE_P(
    Paths, MapDeviceTest,
    testing::Values(
        MapCase{"LocalDrive", L"\\Device\\HarddiskVolume3\\Tools\\fm.exe", kDrives, L"D:\\Tools\\fm.exe"},
        MapCase{"NetworkShareHasNoLetter", L"\\Device\\Mup\\server\\share\\fm.exe", kDrives, L""},
        MapCase{"DeviceNameIsCaseSensitive", L"\\device\\harddiskvolume3\\fm.exe", kDrives, L""},
        MapCase{"LaterOfTwoMatchingDrivesWins",
                L"\\Device\\HarddiskVolume3\\fm.exe",
                {{L"D:", L"\\Device\\HarddiskVolume3"}, {L"S:", L"\\Device\\HarddiskVolume3"}},
                L"S:\\fm.exe"},
        MapCase{"NoDrives", L"\\Device\\HarddiskVolume1\\fm.exe", {}, L""}),
    [](const testing::TestParamInfo<MapCase>& i) { return std::string(i.param.what); });

bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Characters outside the ANSI code page (Thai under code page 936) must
// survive: the command program beside the executable is found by this path.
TEST(WindowProcessPath, GivesTheExecutableWithDriveLetterForAnyCharacters) {
  TempFolder folder(L"pelmora he 进程 ก\\bin dir");
  std::wstring exe = folder.path() + L"\\fm ก.exe";
  ASSERT_TRUE(CopyFileW((pelmora_test::TestProgramFolder() + L"fake_folder_peer.exe").c_str(), exe.c_str(), FALSE));
  {
    Peer peer({L"plain|1|fm"}, exe);
    ASSERT_TRUE(peer.started());
    std::wstring path = GetWindowProcessPath(peer.window(0));
    EXPECT_TRUE(SamePath(path, exe)) << "got: " << std::string(path.begin(), path.end()).size() << " chars";
    EXPECT_TRUE(SamePath(GetProcessImagePath(peer.processId()), exe));
  }
}

TEST(WindowProcessPath, NothingForWindowsAndProcessesThatAreGone) {
  HWND goneWindow = nullptr;
  {
    Peer peer({L"plain|1|gone"});
    ASSERT_TRUE(peer.started());
    goneWindow = peer.window(0);
  }
  EXPECT_EQ(GetWindowProcessPath(goneWindow), L"");
  // The idle process cannot be opened.
  EXPECT_EQ(GetProcessImagePath(0), L"");
}

}  // namespace
