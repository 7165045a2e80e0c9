/*
 * Shows modal boxes through g_box and keeps the window from being topmost while one is open.
 * BracketedMessageBox creates the bracket, calls AppMessageBox and lets the destructor restore the
 * placement after the answer. g_box is never null, because SetBoxFunction replaces nullptr with
 * SystemBox.
 */
#include "message_box.h"

namespace pelmora {
namespace {

int SystemBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

BoxFunction g_box = SystemBox;

}  // namespace

BoxFunction SetBoxFunction(BoxFunction f) {
  BoxFunction old = g_box;
  g_box = f ? f : SystemBox;
  return old;
}

int AppMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return g_box(owner, text, caption, flags);
}

bool IsStayOnTop(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void SetStayOnTop(HWND window, bool on) {
  SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

StayOnTopBracket::StayOnTopBracket(HWND window, HWND stayOnTopSwitch) : window_(window), switch_(stayOnTopSwitch) {
  if (IsStayOnTop(window_)) SetStayOnTop(window_, false);
}

// The box's message loop may have destroyed the window or changed the switch, so both are examined
// now instead of remembered.
StayOnTopBracket::~StayOnTopBracket() {
  if (IsWindow(window_) && SendMessageW(switch_, BM_GETCHECK, 0, 0) == BST_CHECKED) SetStayOnTop(window_, true);
}

int BracketedMessageBox(HWND window, HWND stayOnTopSwitch, const std::wstring& text, const std::wstring& caption,
                        UINT flags) {
  StayOnTopBracket bracket(window, stayOnTopSwitch);
  return AppMessageBox(window, text, caption, flags);
}

}  // namespace pelmora
