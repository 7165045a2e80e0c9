#include "tooltips.h"

#include <commctrl.h>

#include <set>

namespace pelmora {
namespace {

COLORREF g_hintColor = CLR_DEFAULT;
std::set<HWND>& LiveTips() {
  static std::set<HWND> tips;
  return tips;
}

// Tooltips break lines at "\n"; the hints break them with a bare "\r".
std::wstring ForDisplay(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == L'\r' && (i + 1 == s.size() || s[i + 1] != L'\n')) out += L'\n';
  }
  return out;
}

TOOLINFOW ToolFor(HWND form, HWND control, wchar_t* text) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = form;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text;
  return ti;
}

constexpr UINT_PTR kTipHook = 1;
constexpr UINT_PTR kFormHook = 2;

bool IsGroupBox(HWND h) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  return lstrcmpiW(cls, L"Button") == 0 && (GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The deepest visible control at a screen point, disabled ones included:
// a disabled control gets no mouse messages, yet its hint must show. Group
// boxes are looked through, as the pointer does: they lie above the boxes
// they frame, which are their siblings.
HWND ControlAt(HWND form, POINT screen) {
  HWND at = form;
  for (;;) {
    HWND found = nullptr;
    for (HWND c = GetWindow(at, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      if (IsWindowVisible(c) && !IsGroupBox(c) && GetWindowRect(c, &r) && PtInRect(&r, screen)) found = c;
    }
    if (!found) return at;
    at = found;
  }
}

// The tooltip asks which window lies under the pointer when it checks that
// the pointer is still on its tool; the system would skip a disabled
// control and name the form, whose tools do not include the control's.
LRESULT CALLBACK TipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR form) {
  if (msg == TTM_WINDOWFROMPOINT && lp) {
    const POINT screen = *reinterpret_cast<const POINT*>(lp);
    RECT r;
    GetWindowRect(reinterpret_cast<HWND>(form), &r);
    if (PtInRect(&r, screen)) return reinterpret_cast<LRESULT>(ControlAt(reinterpret_cast<HWND>(form), screen));
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(h, TipProc, kTipHook);
  return DefSubclassProc(h, msg, wp, lp);
}

// Mouse messages over a disabled control reach the form instead. They are
// handed to the tooltip as the control's own, with the pointer's place in
// it, so the control's single tool shows its hint; the message's own
// coordinates are not used, since a redirected message's are not reliable.
LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR tip) {
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE) {
    MSG relayed{h, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&relayed.pt);
    HWND under = ControlAt(h, relayed.pt);
    if (under != h && !IsWindowEnabled(under)) {
      POINT p = relayed.pt;
      ScreenToClient(under, &p);
      relayed.hwnd = under;
      relayed.lParam = MAKELPARAM(p.x, p.y);
    }
    SendMessageW(reinterpret_cast<HWND>(tip), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(h, FormProc, kFormHook);
  return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

Tooltips::~Tooltips() { Destroy(); }

void Tooltips::Create(HWND form) {
  form_ = form;
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  if (!tip_) return;
  LiveTips().insert(tip_);
  SetWindowSubclass(tip_, TipProc, kTipHook, reinterpret_cast<DWORD_PTR>(form_));
  SetWindowSubclass(form_, FormProc, kFormHook, reinterpret_cast<DWORD_PTR>(tip_));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, work.right - work.left);
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, kShowMs);
  if (g_hintColor != CLR_DEFAULT) SendMessageW(tip_, TTM_SETTIPTEXTCOLOR, g_hintColor, 0);
}

void Tooltips::Destroy() {
  if (tip_) {
    if (form_) RemoveWindowSubclass(form_, FormProc, kFormHook);
    LiveTips().erase(tip_);
    DestroyWindow(tip_);
    tip_ = nullptr;
  }
  hints_.clear();
}

void Tooltips::SetHint(HWND control, const std::wstring& text) {
  if (!tip_ || !control) return;
  bool known = hints_.count(control) != 0;
  hints_[control] = text;
  std::wstring shown = ForDisplay(text);
  UINT op = known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW;
  TOOLINFOW ti = ToolFor(form_, control, &shown[0]);
  SendMessageW(tip_, op, 0, reinterpret_cast<LPARAM>(&ti));
}

std::wstring Tooltips::Hint(HWND control) const {
  auto it = hints_.find(control);
  return it == hints_.end() ? std::wstring() : it->second;
}

void Tooltips::ShowNow(HWND control) {
  if (!tip_) return;
  if (Hint(control).empty()) {
    SendMessageW(tip_, TTM_POP, 0, 0);
    return;
  }
  SendMessageW(tip_, TTM_POPUP, 0, 0);
}

void Tooltips::SetAppHintTextColor(COLORREF color) {
  g_hintColor = color;
  for (HWND tip : LiveTips()) SendMessageW(tip, TTM_SETTIPTEXTCOLOR, color, 0);
}

}  // namespace pelmora
