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

// A disabled control gets no mouse messages: its form gets them. A second
// tool over the control's place on the form shows the hint then.
TOOLINFOW PlaceToolFor(HWND form, HWND control, wchar_t* text) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = form;
  ti.uId = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  ti.lpszText = text;
  GetWindowRect(control, &ti.rect);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&ti.rect), 2);
  return ti;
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
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, work.right - work.left);
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, kShowMs);
  if (g_hintColor != CLR_DEFAULT) SendMessageW(tip_, TTM_SETTIPTEXTCOLOR, g_hintColor, 0);
}

void Tooltips::Destroy() {
  if (tip_) {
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
  ti = PlaceToolFor(form_, control, &shown[0]);
  SendMessageW(tip_, op, 0, reinterpret_cast<LPARAM>(&ti));
}

void Tooltips::UpdatePlaces() {
  for (auto& h : hints_) {
    TOOLINFOW ti = PlaceToolFor(form_, h.first, nullptr);
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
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
