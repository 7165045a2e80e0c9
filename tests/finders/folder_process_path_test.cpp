// The executable behind a window, as the system names it.
#include <gtest/gtest.h>

#include "folder_support.h"
#include "process_path.h"

using namespace pelmora;
using pelmora_test::Peer;
using pelmora_test::TempFolder;

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Just short of MAX_PATH, so the device form of the path (longer by its
// device name) is not, with Chinese and Thai names (Thai lies outside code
// page 936): the command program beside the executable is found by this
// path, so every character of it must come back.
TEST(WindowProcessPath, GivesTheWholeExecutablePathFromADeepFolderWithAnyCharacters) {
  const std::wstring name = L"\\文件管理器 ก.exe";
  wchar_t temp[MAX_PATH];
  const size_t base = GetTempPathW(MAX_PATH, temp);
  std::wstring relative = L"pelmora 进程 ก";
  for (int i = 1; base + relative.size() + name.size() < MAX_PATH - 12; ++i)
    relative += L"\\深层 文件夹 " + std::to_wstring(i);
  TempFolder folder(relative);
  std::wstring exe = folder.path() + name;
  ASSERT_GT(exe.size(), static_cast<size_t>(MAX_PATH - 25));
  ASSERT_LT(exe.size(), static_cast<size_t>(MAX_PATH));
  ASSERT_TRUE(CopyFileW((pelmora_test::TestProgramFolder() + L"fake_folder_peer.exe").c_str(), exe.c_str(), FALSE))
      << "error " << GetLastError();
  Peer peer({L"plain|1|fm"}, exe);
  ASSERT_TRUE(peer.started());
  std::wstring path = GetWindowProcessPath(peer.window(0));
  EXPECT_TRUE(SamePath(path, exe)) << "got " << path.size() << " characters, expected " << exe.size();
  EXPECT_TRUE(SamePath(GetProcessImagePath(peer.processId()), exe));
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
