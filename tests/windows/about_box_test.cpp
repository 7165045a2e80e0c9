// The About box: opened modally from the main window inside the stay-on-top
// bracket, with its texts, its link, and one object for the whole run.
#include "about_box.h"
#include "window_fixture.h"

namespace pelmora::test {
namespace {

// What the test saw while the box was up; filled by a timer that runs in
// the box's own message loop and then closes it.
struct Seen {
  bool boxUp = false;
  bool ownerOnTop = true;
  bool ownerEnabled = true;
  std::wstring title, version, date, intro, name, function;
  COLORREF linkColor = 0;
  bool clickLink = false;
  size_t opensAfterPress = 0;  // forum pages opened once the button was down on the link
};
Seen g_seen;
MainWindow* g_window = nullptr;
HWND g_owner = nullptr;

std::wstring TextOf(HWND h) {
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

void CALLBACK LookAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // This process's box: other test programs may show theirs at the same time.
  AboutBox* about = g_window->About();
  HWND box = about ? about->Handle() : nullptr;
  g_seen.boxUp = box && IsWindowVisible(box);
  g_seen.ownerOnTop = IsStayOnTop(g_owner);
  g_seen.ownerEnabled = IsWindowEnabled(g_owner) != FALSE;
  AboutBox* g_box = about;
  if (box) {
    g_seen.title = TextOf(box);
    g_seen.version = TextOf(g_box->Control(lbl_AppVer));
    g_seen.date = TextOf(g_box->Control(lbl_CompileDay));
    g_seen.intro = TextOf(g_box->Control(lab_Introduction));
    g_seen.name = TextOf(g_box->Control(lbl_AppName));
    g_seen.function = TextOf(g_box->Control(lbl_AppFunction));
    HDC dc = GetDC(box);
    HWND link = g_box->Control(lbl_TolvikLink);
    SendMessageW(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link));
    g_seen.linkColor = GetTextColor(dc);
    ReleaseDC(box, dc);
    if (g_seen.clickLink) {
      // Pressed, then released over the link, as the mouse gives a click.
      SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      g_seen.opensAfterPress = Recorder::Get().opens.size();
      SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // The default button: Enter or a click on "确定".
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  }
}

class AboutBoxTest : public MainWindowTest {
 protected:
  void OpenAndLook(bool clickLink) {
    g_seen = Seen{};
    g_seen.clickLink = clickLink;
    g_owner = window;
    g_window = &window;
    SetTimer(nullptr, 0, 200, LookAndClose);
    // A click on the label, as the mouse gives it.
    SendMessageW(C(lbl_About), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(C(lbl_About), WM_LBUTTONUP, 0, 0);
    ASSERT_NE(window.About(), nullptr);
    EXPECT_FALSE(window.About()->IsShowing()) << "closed when the click returns";
  }
};

TEST_F(AboutBoxTest, ShowsItsTextsWhileTheMainWindowIsNormalAndDisabled) {
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_TRUE(IsStayOnTop(window));
  OpenAndLook(false);
  EXPECT_TRUE(g_seen.boxUp);
  EXPECT_FALSE(g_seen.ownerOnTop);
  EXPECT_FALSE(g_seen.ownerEnabled);
  EXPECT_EQ(g_seen.title, L"关于");
  EXPECT_EQ(g_seen.name, L"Pelmora");
  EXPECT_EQ(g_seen.version, L"1.0");
  EXPECT_EQ(g_seen.date, L"2024.8.19");
  EXPECT_EQ(g_seen.function, L"批量提取Office文件中的图片");
  EXPECT_EQ(g_seen.intro,
            L"针对 Office、WPS 和 OpenDocument 的新旧格式文档\r\n可按类型、大小批量提取其中包含的图片\r\n"
            L"提取出来的图片质量与原始图片分毫不差\r\n可脱离 Office 程序使用");
  EXPECT_TRUE(IsStayOnTop(window));
  EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(AboutBoxTest, LeavesTheWindowNormalWhenTheSwitchIsOff) {
  Click(chk_AllwaysOnTop);
  ASSERT_FALSE(IsStayOnTop(window));
  OpenAndLook(false);
  EXPECT_TRUE(g_seen.boxUp);
  EXPECT_FALSE(g_seen.ownerOnTop);
  EXPECT_FALSE(IsStayOnTop(window));
}

TEST_F(AboutBoxTest, IsOneObjectWhoseVisitedLinkStaysPurple) {
  OpenAndLook(true);
  AboutBox* first = window.About();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_seen.opensAfterPress, 0u) << "the page opened when the button went down";
  EXPECT_EQ(g_seen.linkColor, RGB(0, 0, 255));
  ASSERT_EQ(Recorder::Get().opens.size(), 1u);
  EXPECT_EQ(Recorder::Get().opens[0].target, kForumAddress);
  EXPECT_EQ(Recorder::Get().opens[0].show, SW_SHOWNORMAL);
  EXPECT_EQ(Recorder::Get().opens[0].owner, window.Handle());
  EXPECT_TRUE(first->LinkVisited());

  OpenAndLook(false);
  EXPECT_EQ(window.About(), first);
  EXPECT_TRUE(g_seen.boxUp);
  EXPECT_EQ(g_seen.linkColor, RGB(128, 0, 128));
  EXPECT_EQ(Recorder::Get().opens.size(), 1u);
}

// A label acts on a click: the button released over it, not pressed; a
// press that ends away from it is no click.
TEST_F(AboutBoxTest, OpensOnTheReleaseOverTheLabelNotOnThePress) {
  HWND label = C(lbl_About);
  RECT r{};
  GetClientRect(label, &r);
  SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(window.About(), nullptr) << "opened when the button went down";
  SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 20, 2));
  EXPECT_EQ(window.About(), nullptr) << "opened on a release away from the label";
  SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(window.About(), nullptr) << "opened on a release without a press";
  OpenAndLook(false);
  EXPECT_TRUE(g_seen.boxUp);
}

}  // namespace
}  // namespace pelmora::test
