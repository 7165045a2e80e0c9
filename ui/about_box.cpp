#include "about_box.h"

#include "control_hooks.h"
#include "dpi.h"
#include "message_box.h"
#include "shell_open.h"
#include "tooltips.h"
#include "version_text.h"

namespace pelmora {

const wchar_t kForumAddress[] = L"https://www.tolvik.net/forum";

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kPurple = RGB(128, 0, 128);

const FontChoice kNameFont{L"微软雅黑", 32, true, kGreen};
const FontChoice kVersionFont{L"Tahoma", 22, false, kBlue};
const FontChoice kFunctionFont{L"微软雅黑", 26, false, kPurple};
const FontChoice kIntroFont{L"微软雅黑", 24, false, kDefaultColor};
const FontChoice kAuthorFont{L"微软雅黑", 22, false, kDefaultColor};
const FontChoice kLinkFont{L"微软雅黑", 22, false, kBlue};

constexpr int kForm = 0;
constexpr int kNoTab = -1;

// id, name, kind, parent, x, y, w, h, anchors, tab, text, cue, hint, state, selected, font
const ControlRow kControls[] = {
    {lbl_AppName, "lbl_AppName", Kind::Label, kForm, 78, 34, 380, 42, kLeftTop, kNoTab, L"Pelmora", nullptr, nullptr, kNormal, 0, &kNameFont},
    {lbl_AppVer, "lbl_AppVer", Kind::Label, kForm, 472, 46, 31, 27, kLeftTop, kNoTab, L"1.0", nullptr, nullptr, kNormal, 0, &kVersionFont},
    {lbl_AppFunction, "lbl_AppFunction", Kind::Label, kForm, 123, 88, 334, 35, kLeftTop, kNoTab, L"批量提取Office文件中的图片", nullptr, nullptr, kNormal, 0, &kFunctionFont},
    {grp_AppMainFunc, "grp_AppMainFunc", Kind::GroupBox, kForm, 38, 162, 503, 207, kLeftTop, kNoTab, L"", nullptr, nullptr, kNormal, 0, nullptr},
    {lab_Introduction, "lab_Introduction", Kind::PlainLabel, grp_AppMainFunc, 31, 41, 441, 124, kLeftTop, kNoTab,
     L"针对 Office、WPS 和 OpenDocument 的新旧格式文档\r\n可按类型、大小批量提取其中包含的图片\r\n提取出来的图片质量与原始图片分毫不差\r\n可脱离 Office 程序使用",
     nullptr, nullptr, kNormal, 0, &kIntroFont},
    {pnl_Author, "pnl_Author", Kind::Frame, kForm, 121, 422, 420, 66, kLeftTop, kNoTab, L"", nullptr, nullptr, kNormal, 0, nullptr},
    {lbl_Author, "lbl_Author", Kind::Label, pnl_Author, 0, 0, 420, 30, kLeftTop, kNoTab, L"作者：Pelmora 开发组", nullptr, nullptr, kNormal, 0, &kAuthorFont},
    {lbl_TolvikLink, "lbl_TolvikLink", Kind::Label, pnl_Author, 207, 36, 92, 30, kLeftTop, kNoTab, L"Tolvik论坛", nullptr, nullptr, kNormal, 0, &kLinkFont},
    {lbl_CompileDay, "lbl_CompileDay", Kind::Label, pnl_Author, 322, 37, 98, 27, kLeftTop, kNoTab, L"2022.8.15", nullptr, nullptr, kNormal, 0, nullptr},
    {bbt_OK, "bbt_OK", Kind::DefaultButton, kForm, 194, 596, 192, 50, kLeftTop, 0, L"确定", nullptr, nullptr, kNormal, 0, nullptr},
};

const FormTable kAboutForm{580, 678, {L"Tahoma", 22, false, kDefaultColor}, kControls, sizeof kControls / sizeof kControls[0]};

}  // namespace

AboutBox::AboutBox() = default;

AboutBox::~AboutBox() {
  if (h_) DestroyWindow(h_);
}

HWND AboutBox::Control(int id) const { return controls_ ? controls_->Get(id) : nullptr; }

void AboutBox::ShowModal(HWND owner) {
  if (h_) return;
  owner_ = owner;
  if (!CreateWin(kAboutBoxClass, L"关于", kStyle, kExStyle, owner, nullptr)) return;
  FormShow();
  EnableWindow(owner, FALSE);
  ShowWindow(h_, SW_SHOW);
  closed_ = false;
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg;
  while (!closed_ && h_) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (r < 0) break;
    if (!IsDialogMessageW(h_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The owner first, so that it and not some other program gets activated.
  EnableWindow(owner, TRUE);
  if (h_) DestroyWindow(h_);
  controls_.reset();
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void AboutBox::FormCreate() {
  UINT dpi = DpiOf(h_);
  SIZE outer = OuterSizeForClient(kAboutForm.clientW, kAboutForm.clientH, kStyle, kExStyle, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(h_, nullptr, work.left + ((work.right - work.left) - outer.cx) / 2,
               work.top + ((work.bottom - work.top) - outer.cy) / 2, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  controls_ = std::make_unique<ControlSet>();
  controls_->Create(h_, kAboutForm);
  MakeLinkLabel(*controls_, lbl_TolvikLink);
  if (linkVisited_) controls_->SetTextColor(lbl_TolvikLink, kPurple);
  SetWindowTextW(Control(lbl_AppVer), GetAppVersionText().c_str());
  SetWindowTextW(Control(lbl_CompileDay), L"2024.8.19");
  controls_->Layout();
}

void AboutBox::FormShow() { Tooltips::SetAppHintTextColor(RGB(0, 0, 0)); }

void AboutBox::lbl_TolvikLinkClick() {
  ShellOpen(owner_, kForumAddress, SW_SHOWNORMAL);
  linkVisited_ = true;
  if (controls_) controls_->SetTextColor(lbl_TolvikLink, kPurple);
}

LRESULT AboutBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      FormCreate();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        closed_ = true;
        return 0;
      }
      if (LOWORD(wp) == lbl_TolvikLink && HIWORD(wp) == STN_CLICKED) lbl_TolvikLinkClick();
      return 0;
    case WM_CTLCOLORSTATIC: {
      LRESULT brush = DefWindowProcW(h_, msg, wp, lp);
      COLORREF color = controls_ ? controls_->TextColor(reinterpret_cast<HWND>(lp)) : kDefaultColor;
      if (color != kDefaultColor) ::SetTextColor(reinterpret_cast<HDC>(wp), color);
      return brush;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ReleaseCapture();
      SendMessageW(h_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      if (controls_) controls_->ApplyDpi(HIWORD(wp));
      SetWindowPos(h_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      closed_ = true;
      return 0;
  }
  return DefWindowProcW(h_, msg, wp, lp);
}

}  // namespace pelmora
