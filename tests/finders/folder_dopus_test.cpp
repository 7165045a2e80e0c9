// Directory Opus through a fake command program beside a fake file manager,
// installed under folder names with blanks and characters outside the ANSI
// code page.
#include <gtest/gtest.h>

#include "dopus_folder.h"
#include "folder_support.h"

using namespace pelmora;
using pelmora_test::OwnWindow;
using pelmora_test::Peer;
using pelmora_test::TempFolder;

namespace {

const wchar_t kUserText[] = L"the user's own clipboard 用户";

std::wstring FocusLog(HWND lister) {
  std::wstring log;
  LRESULT n = SendMessageW(lister, WM_APP, 0, 0);
  for (LRESULT i = 0; i < n; ++i) log += static_cast<wchar_t>(SendMessageW(lister, WM_APP + 1, i, 0));
  return log;
}

struct ReleaseWatch {
  HWND lister;
  HANDLE release;
};

// Lets the command program go once the lister has its focus back.
DWORD WINAPI ReleaseWhenWaitIsOver(void* p) {
  auto* w = static_cast<ReleaseWatch*>(p);
  for (ULONGLONG end = GetTickCount64() + 15000; GetTickCount64() < end; Sleep(20)) {
    if (FocusLog(w->lister) == L"KS") break;
  }
  SetEvent(w->release);
  return 0;
}

class DirectoryOpusTest : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring from = pelmora_test::TestProgramFolder();
    manager_ = folder_.path() + L"\\dopus.exe";
    program_ = folder_.path() + L"\\dopusrt.exe";
    ASSERT_TRUE(CopyFileW((from + L"fake_folder_peer.exe").c_str(), manager_.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((from + L"fake_folder_dopusrt.exe").c_str(), program_.c_str(), FALSE));
    ASSERT_TRUE(pelmora_test::PutTextOnClipboard(user_.get(), kUserText));
  }

  void Answer(int delayMs, const wchar_t* mode, const std::wstring& text) {
    ASSERT_TRUE(pelmora_test::WriteUtf16File(folder_.path() + L"\\answer.txt",
                                             std::to_wstring(delayMs) + L"\n" + mode + L"\n" + text));
  }

  // Forgets the focus the lister got when it was shown.
  static void ClearFocusLog(HWND lister) { SendMessageW(lister, WM_APP + 2, 0, 0); }

  std::wstring Received() { return pelmora_test::ReadUtf16File(folder_.path() + L"\\received.txt"); }

  TempFolder folder_{L"pelmora he Opus 目录 ก\\GPSoftware 程序"};
  std::wstring manager_, program_;
  OwnWindow user_;
};

struct AnswerCase {
  const char* what;
  int delayMs;
  const wchar_t* mode;
  std::wstring written, expected;
};

class DirectoryOpusAnswerTest : public DirectoryOpusTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(DirectoryOpusAnswerTest, ReadsTheAnswerAndGivesTheClipboardBack) {
  const AnswerCase& c = GetParam();
  Answer(c.delayMs, c.mode, c.written);
  Peer lister({L"dopus|1"}, manager_);
  ASSERT_TRUE(lister.started());
  ClearFocusLog(lister.window(0));

  TOpenedFolderInfo info;
  GetDirectoryOpusFolder(info);
  EXPECT_EQ(info.hFolderManager, lister.window(0));
  EXPECT_EQ(info.FolderPath, c.expected);
  EXPECT_EQ(Received(), L"/cmd Clipboard SET {sourcepath$}");
  EXPECT_EQ(pelmora_test::ClipboardText(user_.get()), kUserText);
  EXPECT_EQ(FocusLog(lister.window(0)), L"KS");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DirectoryOpusAnswerTest,
    testing::Values(
        AnswerCase{"Plain", 0, L"set", L"C:\\Users\\某 folder", L"C:\\Users\\某 folder"},
        AnswerCase{"QuotesRemovedBackslashKept", 0, L"set", L"\"D:\\Quoted Path ก\\\"", L"D:\\Quoted Path ก\\"},
        // Far beyond a fixed 60 ms pause; this thread owns the clipboard, so
        // the command program also waits for it to answer WM_DESTROYCLIPBOARD.
        AnswerCase{"SlowStart", 500, L"set", L"E:\\slow", L"E:\\slow"},
        AnswerCase{"HeldOpenBrieflyAfterWriting", 300, L"hold", L"F:\\held", L"F:\\held"},
        AnswerCase{"NoAnswer", 0, L"none", L"", L""}),
    [](const testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.what); });

// The command program keeps the clipboard open past the wait; it lets go
// once the lister has its focus back (the wait is over), while the clipboard
// is being given back.
TEST_F(DirectoryOpusTest, ClipboardHeldPastTheWaitRaisesAfterGivingTheClipboardBack) {
  Answer(10000, L"hold", L"G:\\never read");
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"Local\\pelmora-fake-dopusrt-release");
  Peer lister({L"dopus|1"}, manager_);
  ASSERT_TRUE(lister.started());
  ClearFocusLog(lister.window(0));
  ReleaseWatch watch{lister.window(0), release};
  HANDLE watcher = CreateThread(nullptr, 0, ReleaseWhenWaitIsOver, &watch, 0, nullptr);
  TOpenedFolderInfo info;
  EXPECT_THROW(GetDirectoryOpusFolder(info), ClipboardError);
  WaitForSingleObject(watcher, 20000);
  CloseHandle(watcher);
  CloseHandle(release);
  EXPECT_EQ(info.FolderPath, L"");
  EXPECT_EQ(pelmora_test::ClipboardText(user_.get()), kUserText);
  EXPECT_EQ(FocusLog(lister.window(0)), L"KS");
}

TEST_F(DirectoryOpusTest, CommandProgramThatCannotStartGivesNoPathNotTheUsersText) {
  ASSERT_TRUE(DeleteFileW(program_.c_str()));
  Peer lister({L"dopus|1"}, manager_);
  ASSERT_TRUE(lister.started());
  ClearFocusLog(lister.window(0));
  ULONGLONG start = GetTickCount64();
  TOpenedFolderInfo info;
  GetDirectoryOpusFolder(info);
  EXPECT_LT(GetTickCount64() - start, 1500u);
  EXPECT_EQ(info.hFolderManager, lister.window(0));
  EXPECT_EQ(info.FolderPath, L"");
  EXPECT_EQ(pelmora_test::ClipboardText(user_.get()), kUserText);
  EXPECT_EQ(FocusLog(lister.window(0)), L"");
}

TEST_F(DirectoryOpusTest, NoListerOrEmptyCommandTouchesNothing) {
  Answer(0, L"set", L"C:\\must not appear");
  TOpenedFolderInfo info;
  info.FolderPath = L"stale";
  GetDirectoryOpusFolder(info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");

  Peer lister({L"dopus|1"}, manager_);
  ASSERT_TRUE(lister.started());
  ClearFocusLog(lister.window(0));
  GetDirectoryOpusFolderByCommand(L"   ", info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
  EXPECT_EQ(Received(), L"");
  EXPECT_EQ(pelmora_test::ClipboardText(user_.get()), kUserText);
}

TEST_F(DirectoryOpusTest, ForegroundDialogIsBroughtBack) {
  Answer(0, L"set", L"C:\\dialog case");
  Peer lister({L"dopus|1"}, manager_);
  ASSERT_TRUE(lister.started());
  ClearFocusLog(lister.window(0));
  HWND dialog = CreateWindowExW(0, L"#32770", L"选择", WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 50, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(dialog);
  SetForegroundWindow(dialog);
  ASSERT_EQ(GetForegroundWindow(), dialog);
  TOpenedFolderInfo info;
  GetDirectoryOpusFolder(info);
  EXPECT_EQ(info.FolderPath, L"C:\\dialog case");
  EXPECT_EQ(GetForegroundWindow(), dialog);
  DestroyWindow(dialog);
}

}  // namespace
