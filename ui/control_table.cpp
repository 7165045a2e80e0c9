#include "control_table.h"

#include <commctrl.h>

#include "dpi.h"

namespace pelmora {
namespace {

const wchar_t* ClassOf(Kind k) {
  switch (k) {
    case Kind::Label:
    case Kind::PlainLabel: return L"STATIC";
    case Kind::Edit: return L"EDIT";
    case Kind::DropList: return L"COMBOBOX";
    default: return L"BUTTON";
  }
}

DWORD StyleOf(const ControlRow& s) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  // A group box only frames its controls; it never takes the focus.
  if (s.tabOrder >= 0 && s.kind != Kind::GroupBox) style |= WS_TABSTOP;
  if (s.state & kDisabled) style |= WS_DISABLED;
  switch (s.kind) {
    case Kind::Label: return style | SS_LEFT | SS_NOTIFY | SS_NOPREFIX;
    case Kind::PlainLabel: return style | SS_LEFT | SS_NOPREFIX;
    case Kind::Edit: return style | ES_AUTOHSCROLL;
    case Kind::Button: return style | BS_PUSHBUTTON;
    case Kind::DefaultButton: return style | BS_DEFPUSHBUTTON;
    case Kind::CheckBox: return style | BS_AUTOCHECKBOX;
    case Kind::GroupBox: return style | BS_GROUPBOX;
    case Kind::DropList: return style | CBS_DROPDOWNLIST | WS_VSCROLL;
    case Kind::Frame: return 0;
  }
  return style;
}

// A closed drop-down list takes its height from its font; the window itself
// must be tall enough for the opened list as well.
constexpr int kDropListRows = 6;

}  // namespace

ControlSet::~ControlSet() { FreeFonts(); }

void ControlSet::Create(HWND form, const FormTable& table) {
  form_hwnd_ = form;
  form_ = &table;
  dpi_ = DpiOf(form);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  for (size_t i = 0; i < table.count; ++i) {
    const ControlRow& s = table.controls[i];
    Live live{&s, nullptr, s.font ? s.font->color : kDefaultColor, false};
    if (s.kind != Kind::Frame) {
      bool list = s.kind == Kind::DropList;
      live.hwnd = CreateWindowExW(s.kind == Kind::Edit ? WS_EX_CLIENTEDGE : 0, ClassOf(s.kind),
                                  list ? L"" : s.text, StyleOf(s), 0, 0, 0, 0, form,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), inst, nullptr);
      if (list) {
        for (const wchar_t* p = s.text; p && *p;) {
          const wchar_t* end = wcschr(p, L'\n');
          std::wstring item = end ? std::wstring(p, end) : std::wstring(p);
          SendMessageW(live.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
          p = end ? end + 1 : p + item.size();
        }
        SendMessageW(live.hwnd, CB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
      }
      if (s.kind == Kind::Edit && s.cue) SendMessageW(live.hwnd, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(s.cue));
      if (s.kind == Kind::CheckBox && (s.state & kChecked)) SendMessageW(live.hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    live_.push_back(live);
  }
  ApplyDpi(dpi_);
}

void ControlSet::FreeFonts() {
  for (auto& f : fonts_) DeleteObject(f.second);
  fonts_.clear();
}

HFONT ControlSet::FontFor(const FontChoice& f, bool linkLook) {
  std::wstring key = std::wstring(f.face) + L'|' + std::to_wstring(f.height) + (f.bold ? L"b" : L"") + (linkLook ? L"l" : L"");
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -DpiScale(f.height, dpi_);
  lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = linkLook;
  lf.lfUnderline = linkLook;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcsncpy(lf.lfFaceName, f.face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  fonts_[key] = font;
  return font;
}

HFONT ControlSet::FontOf(int id) const {
  const Live* l = Find(id);
  if (!l || !l->hwnd) return nullptr;
  return reinterpret_cast<HFONT>(SendMessageW(l->hwnd, WM_GETFONT, 0, 0));
}

void ControlSet::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  // Controls keep their old fonts until they are given the new ones.
  std::map<std::wstring, HFONT> old;
  old.swap(fonts_);
  for (Live& l : live_) {
    if (!l.hwnd) continue;
    HFONT f = FontFor(l.row->font ? *l.row->font : form_->font, l.linkLook);
    SendMessageW(l.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  }
  for (auto& f : old) DeleteObject(f.second);
  Layout();
  InvalidateRect(form_hwnd_, nullptr, TRUE);
}

RECT ControlSet::DesignRect(const ControlRow& s) const {
  return RECT{DpiScale(s.x, dpi_), DpiScale(s.y, dpi_), DpiScale(s.x + s.w, dpi_), DpiScale(s.y + s.h, dpi_)};
}

RECT ControlSet::PlaceNow(const ControlRow& s) const {
  RECT parentNow{};
  SIZE parentDesign{};
  if (s.parent) {
    const ControlRow* p = Row(s.parent);
    parentNow = PlaceNow(*p);
    RECT d = DesignRect(*p);
    parentDesign = SIZE{d.right - d.left, d.bottom - d.top};
  } else {
    GetClientRect(form_hwnd_, &parentNow);
    parentDesign = SIZE{DpiScale(form_->clientW, dpi_), DpiScale(form_->clientH, dpi_)};
  }
  RECT d = DesignRect(s);
  int dx = (parentNow.right - parentNow.left) - parentDesign.cx;
  int dy = (parentNow.bottom - parentNow.top) - parentDesign.cy;
  RECT r = d;
  bool l = s.anchors & kLeft, rt = s.anchors & kRight, t = s.anchors & kTop, b = s.anchors & kBottom;
  if (rt) {
    r.right += dx;
    if (!l) r.left += dx;
  }
  if (b) {
    r.bottom += dy;
    if (!t) r.top += dy;
  }
  OffsetRect(&r, parentNow.left, parentNow.top);
  return r;
}

// A one-line label grows to show its whole text, as the fonts that stand in
// for the designed ones can be wider.
int ControlSet::LabelWidth(const Live& l, int designed) const {
  int n = GetWindowTextLengthW(l.hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(l.hwnd, &text[0], n + 1)));
  if (text.find(L'\n') != std::wstring::npos) return designed;
  HDC dc = GetDC(l.hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(l.hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(l.hwnd, dc);
  return size.cx > designed ? size.cx : designed;
}

void ControlSet::Layout() {
  HDWP dwp = BeginDeferWindowPos(static_cast<int>(live_.size()));
  for (const Live& l : live_) {
    if (!l.hwnd) continue;
    RECT r = PlaceNow(*l.row);
    if (l.row->kind == Kind::Label || l.row->kind == Kind::PlainLabel) r.right = r.left + LabelWidth(l, r.right - r.left);
    int h = r.bottom - r.top;
    if (l.row->kind == Kind::DropList) h *= kDropListRows;
    if (dwp)
      dwp = DeferWindowPos(dwp, l.hwnd, nullptr, r.left, r.top, r.right - r.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(l.hwnd, nullptr, r.left, r.top, r.right - r.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (dwp) EndDeferWindowPos(dwp);
}

HWND ControlSet::Get(int id) const {
  const Live* l = Find(id);
  return l ? l->hwnd : nullptr;
}

const ControlRow* ControlSet::Row(int id) const {
  const Live* l = Find(id);
  return l ? l->row : nullptr;
}

const ControlRow* ControlSet::RowOf(HWND control) const {
  for (const Live& l : live_)
    if (l.hwnd == control) return l.row;
  return nullptr;
}

COLORREF ControlSet::TextColor(HWND control) const {
  for (const Live& l : live_)
    if (l.hwnd == control) return l.color;
  return kDefaultColor;
}

void ControlSet::SetTextColor(int id, COLORREF color) {
  if (Live* l = Find(id)) {
    l->color = color;
    if (l->hwnd) InvalidateRect(l->hwnd, nullptr, TRUE);
  }
}

void ControlSet::SetLinkLook(int id, bool on) {
  Live* l = Find(id);
  if (!l || !l->hwnd || l->linkLook == on) return;
  l->linkLook = on;
  SendMessageW(l->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(l->row->font ? *l->row->font : form_->font, on)), TRUE);
  Layout();  // the slanted text can be wider
}

ControlSet::Live* ControlSet::Find(int id) {
  for (Live& l : live_)
    if (l.row->id == id) return &l;
  return nullptr;
}

const ControlSet::Live* ControlSet::Find(int id) const {
  for (const Live& l : live_)
    if (l.row->id == id) return &l;
  return nullptr;
}

}  // namespace pelmora
