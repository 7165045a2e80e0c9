/*
 * Builds the main form from its table and routes the window's messages to the handlers. WM_CREATE
 * leads to FormCreate, which sizes the window, makes the controls and hints and opens the window
 * to drops; WM_COMMAND is then split between controls and menu items. The check boxes hold the
 * state that the handlers read back, such as stay-on-top. While jobRunning_ is set, closing is put
 * off and remembered in closeAfterJob_.
 */
#include "main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "about_box.h"
#include "control_hooks.h"
#include "dpi.h"
#include "edit_hint.h"
#include "main_window_ids.h"
#include "main_window_table.h"
#include "message_box.h"
#include "popup_menu.h"
#include "job/source_list.h"
#include "version_text.h"
#include "wide.h"

namespace pelmora {
namespace {

// No WS_CLIPCHILDREN: the group box paints only its frame, the form paints inside it.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
#ifndef WM_COPYGLOBALDATA
constexpr UINT WM_COPYGLOBALDATA = 0x0049;
#endif

void OnPathFieldMouseMove(void* context, HWND edit) { static_cast<MainWindow*>(context)->ShowEditFullTextHint(edit); }

// Some systems lack the call; the filter only matters with raised rights.
void AllowMessageFromLowerIntegrity(UINT msg) {
  using Change = BOOL(WINAPI*)(UINT, DWORD);
  auto change = reinterpret_cast<Change>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilter")));
  if (change) change(msg, MSGFLT_ADD);
}

}  // namespace

MainWindow::MainWindow() = default;

const MenuItemRow kDropMenu[] = {
    {mni_AsOfficeFileToExtract, L"作为待处理的Office文件"},
    {mni_AsFolderSaveImgs, L"作为图片保存路径"},
};

// The window goes first, while the members still exist: WM_DESTROY uses tips_. The pop-up menu
// belongs to no window, so it is freed separately.
MainWindow::~MainWindow() {
  if (h_) DestroyWindow(h_);
  if (PopupMenu) DestroyMenu(PopupMenu);
}

bool MainWindow::Create(bool quitOnClose) {
  quitOnClose_ = quitOnClose;
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return CreateWin(kMainWindowClass, L"Pelmora", kStyle, kExStyle, nullptr, icon);
}

void MainWindow::Show(int showCommand) {
  ShowWindow(h_, showCommand);
  UpdateWindow(h_);
}

// Runs inside WM_CREATE, so h_ has to be set before that message gets here.
void MainWindow::FormCreate() {
  const FormTable& form = MainWindowForm();
  // Size and centre for the dpi of the monitor the window starts on.
  UINT dpi = DpiOf(h_);
  SIZE outer = OuterSizeForClient(form.clientW, form.clientH, kStyle, kExStyle, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area: with 1920 pixels across and an outer width of 800, the left edge is
  // 560 from the area's own. The resize can send WM_SIZE before any control exists, so Layout must
  // cope with an empty set.
  SetWindowPos(h_, nullptr, work.left + ((work.right - work.left) - outer.cx) / 2,
               work.top + ((work.bottom - work.top) - outer.cy) / 2, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  controls_.Create(h_, form);
  tips_.Create(h_);
  for (size_t i = 0; i < form.count; ++i) {
    const ControlRow& s = form.controls[i];
    if (s.hint) tips_.SetHint(controls_.Get(s.id), s.hint);
  }
  MakeLinkLabel(controls_, lbl_About);
  // Both path fields report mouse moves to ShowEditFullTextHint, with this window as the context,
  // so the window must outlive the watching.
  WatchMouseMove(Control(edt_SourceFile), OnPathFieldMouseMove, this);
  WatchMouseMove(Control(edt_FolderPathImgExtract), OnPathFieldMouseMove, this);

  SetText(L"Pelmora " + GetAppVersionText());
  DroppedFilePath.clear();
  if (!PopupMenu) PopupMenu = CreatePopupFromTable(kDropMenu, sizeof kDropMenu / sizeof kDropMenu[0]);
  tips_.SetHint(Control(edt_FileSizeRange1), kRangeHelpHint);
  tips_.SetHint(Control(edt_FileSizeRange2), kRangeHelpHint);
  DragAcceptFiles(h_, TRUE);
  // With raised rights the system holds back messages from ordinary programs such as Explorer. A
  // drop needs WM_COPYGLOBALDATA as well as WM_DROPFILES, as the file list travels by it.
  AllowMessageFromLowerIntegrity(WM_DROPFILES);
  AllowMessageFromLowerIntegrity(WM_COPYDATA);
  AllowMessageFromLowerIntegrity(WM_COPYGLOBALDATA);
}

// Runs on every activation except a minimised one, so the focus returns to the source button each
// time and does not stay where the user left it.
void MainWindow::FormActivate() {
  SetFocus(Control(btn_SourceFile));
  if (Window(Control(chk_AllwaysOnTop)).IsChecked()) SetStayOnTop(h_, true);
}

void MainWindow::chk_AllwaysOnTopClick() { SetStayOnTop(h_, Window(Control(chk_AllwaysOnTop)).IsChecked()); }

void MainWindow::chk_AllImageFormatClick() {
  bool all = Window(Control(chk_AllImageFormat)).IsChecked();
  // Relies on the type boxes having consecutive ids from kTypeBoxFirst to kTypeBoxLast; a control
  // numbered in between would be switched along with them.
  for (int id = kTypeBoxFirst; id <= kTypeBoxLast; ++id) Window(Control(id)).Enable(!all);
}

void MainWindow::chk_FolderSavedSameAsSourceFileNameClick() {
  Window edit(Control(edt_FolderPathImgExtract));
  edit.Enable(!Window(Control(chk_FolderSavedSameAsSourceFileName)).IsChecked());
  // The button copies the field's state, so the two cannot differ after a click.
  Window(Control(btn_FolderPathImgExtract)).Enable(edit.IsEnabled());
}

void MainWindow::lbl_AboutClick() {
  bool onTop = Window(Control(chk_AllwaysOnTop)).IsChecked();
  if (onTop) SetStayOnTop(h_, false);
  if (!about_) about_ = std::make_unique<AboutBox>();
  about_->ShowModal(h_);
  // Read again and not taken from onTop, so the box's state after the dialog is what counts.
  if (Window(Control(chk_AllwaysOnTop)).IsChecked()) SetStayOnTop(h_, true);
}

// Called for every mouse move over a path field. The hint is worked out anew each time, but the
// tooltip is touched only when the text has changed or the tip is hidden; otherwise it would be
// shown again at every move.
void MainWindow::ShowEditFullTextHint(HWND edit) {
  if (!IsWindowEnabled(edit)) return;
  std::wstring hint;
  // Several documents: one a line, however wide the field.
  const std::vector<std::u16string> paths =
      edit == Control(edt_SourceFile) ? ParseSourceList(U(Window(edit).Text())) : std::vector<std::u16string>{};
  // An empty field or a single path takes the other branch, where the width decides.
  if (paths.size() > 1)
    hint = W(SourceListHint(paths));
  else
    hint = FullTextHintOf(edit);
  bool changed = hint != tips_.Hint(edit);
  if (changed) tips_.SetHint(edit, hint);
  if (changed || !IsWindowVisible(tips_.Handle())) tips_.ShowNow(edit);
}

int MainWindow::Box(const std::wstring& text, const std::wstring& caption, UINT flags) {
  return BracketedMessageBox(h_, Control(chk_AllwaysOnTop), text, caption, flags);
}

// Lets a press on the form's bare area move the window as its caption would. The capture is
// released first so the system's move loop can take the mouse, and SendMessageW returns only when
// that loop ends.
void MainWindow::StartWindowDrag() {
  ReleaseCapture();
  SendMessageW(h_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

LRESULT MainWindow::OnColorStatic(HDC dc, HWND control) {
  // The default handling comes first because it sets the text colour in dc itself, and would
  // overwrite a colour chosen before it.
  LRESULT brush = DefWindowProcW(h_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  COLORREF color = controls_.TextColor(control);
  if (color != kDefaultColor) ::SetTextColor(dc, color);
  return brush;
}

void MainWindow::OnCommand(int id, int code) {
  // Both codes are 0, one for buttons and one for labels. Other notices, such as an edit's text
  // change, end here.
  if (code != BN_CLICKED && code != STN_CLICKED) return;
  switch (id) {
    case btn_ExtractImages: btn_ExtractImagesClick(); break;
    case chk_AllImageFormat: chk_AllImageFormatClick(); break;
    case chk_FolderSavedSameAsSourceFileName: chk_FolderSavedSameAsSourceFileNameClick(); break;
    case chk_AllwaysOnTop: chk_AllwaysOnTopClick(); break;
    case lbl_About: lbl_AboutClick(); break;
    case btn_SourceFile: btn_SourceFileClick(); break;
    case btn_FolderPathImgExtract: btn_FolderPathImgExtractClick(); break;
    default: break;
  }
}

void MainWindow::OnMenuCommand(int id) {
  switch (id) {
    case IDCANCEL: AskToStopJob(); break;  // Esc, through the dialog keys
    case mni_AsOfficeFileToExtract: mni_AsOfficeFileToExtractClick(); break;
    case mni_AsFolderSaveImgs: mni_AsFolderSaveImgsClick(); break;
    default: break;
  }
}

LRESULT MainWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      FormCreate();
      return 0;
    case WM_ACTIVATE:
      // The high word is non-zero for a minimised window, which is left to the default handling.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
        FormActivate();
        // Passing the message on would let DefWindowProcW move the focus to the window itself.
        return 0;
      }
      break;
    case WM_COMMAND:
      // A control sends its handle in lp. Without one, a high word of 0 means a menu item or Esc,
      // while an accelerator has 1 there and is ignored.
      if (lp)
        OnCommand(LOWORD(wp), HIWORD(wp));
      else if (HIWORD(wp) == 0)
        OnMenuCommand(LOWORD(wp));
      return 0;
    case WM_DROPFILES:
      WMDropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnColorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      StartWindowDrag();
      return 0;
    case WM_SIZE:
      controls_.Layout();
      return 0;
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      // The new dpi goes in before the resize, as the resize brings WM_SIZE and with it Layout.
      // The rectangle is the system's suggestion for the new monitor.
      controls_.ApplyDpi(HIWORD(wp));
      SetWindowPos(h_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // The job still works with the window's controls: it is asked to stop,
      // and the window closes once it has.
      if (jobRunning_) {
        // If the user lets the job go on, the flag stays as it was and the request to close is
        // dropped.
        if (AskToStopJob()) closeAfterJob_ = true;
        return 0;
      }
      // With no job running, DefWindowProcW destroys the window.
      break;
    case WM_DESTROY:
      tips_.Destroy();
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h_, msg, wp, lp);
}

}  // namespace pelmora
