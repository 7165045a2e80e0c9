// The real main window in the test's own process, with its message boxes
// and shell calls answered and recorded by the test.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "main_window.h"
#include "main_window_ids.h"
#include "message_box.h"
#include "shell_open.h"

namespace pelmora::test {

struct RecordedBox {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT flags;
  bool ownerOnTop;        // was the window stay-on-top while the box was up
  bool startEnabled;      // btn_ExtractImages at that moment
  bool switchEnabled;     // chk_AllwaysOnTop at that moment
};

struct RecordedOpen {
  HWND owner;
  std::wstring target;
  int show;
};

struct Recorder {
  static Recorder& Get() {
    static Recorder r;
    return r;
  }
  std::vector<RecordedBox> boxes;
  std::deque<int> answers;   // answered in order; IDOK when none is left
  std::vector<RecordedOpen> opens;
  HWND startButton = nullptr;
  HWND stayOnTopSwitch = nullptr;

  static int Box(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    Recorder& r = Get();
    r.boxes.push_back({owner, text, caption, flags, IsStayOnTop(owner), IsWindowEnabled(r.startButton) != FALSE,
                       IsWindowEnabled(r.stayOnTopSwitch) != FALSE});
    if (r.answers.empty()) return IDOK;
    int a = r.answers.front();
    r.answers.pop_front();
    return a;
  }
  static void Open(HWND owner, const std::wstring& target, int show) { Get().opens.push_back({owner, target, show}); }
};

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder& r = Recorder::Get();
    r = Recorder{};
    SetBoxFunction(&Recorder::Box);
    SetShellOpenFunction(&Recorder::Open);
    ASSERT_TRUE(window.Create(false));
    r.startButton = C(btn_ExtractImages);
    r.stayOnTopSwitch = C(chk_AllwaysOnTop);
    window.Show(SW_SHOWNORMAL);
    SetForegroundWindow(window);
    Pump();
  }
  void TearDown() override {
    SetBoxFunction(nullptr);
    SetShellOpenFunction(nullptr);
  }
  HWND C(int id) const { return window.Control(id); }
  void Click(int id) { SendMessageW(C(id), BM_CLICK, 0, 0); }
  bool Checked(int id) const { return SendMessageW(C(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(C(id)) != FALSE; }
  void SetText(int id, const std::wstring& t) { SetWindowTextW(C(id), t.c_str()); }
  std::wstring Text(HWND h) const {
    wchar_t buf[2048];
    GetWindowTextW(h, buf, 2048);
    return buf;
  }
  const std::vector<RecordedBox>& Boxes() const { return Recorder::Get().boxes; }

  MainWindow window;
};

}  // namespace pelmora::test
