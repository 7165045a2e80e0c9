/*
 * Builds the hint for an edit whose text is too wide for it. FullTextHintOf collects the control's
 * text, font and outer width, and FullTextHint decides and wraps from plain numbers and a width
 * callback, so that part needs no window.
 */
#include "edit_hint.h"

#include "text/text.h"
#include "wide.h"
#include "window.h"

namespace pelmora {

int TextWidthInFont(const std::wstring& text, HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

int HintLineLimit() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return (work.right - work.left) - 200;
}

std::wstring FullTextHint(const std::wstring& text, int textWidth, int fieldWidth, int lineLimit,
                          const std::function<int(wchar_t)>& charWidth) {
  // In a field 200 wide, a text of 194 gives no hint (199 < 200) and one of 196 does.
  if (textWidth + 5 < fieldWidth) return {};
  std::wstring hint, line;
  int lineWidth = 0;
  for (wchar_t c : text) {
    // The tooltip would take "|" as the end of the text.
    if (c == L'|') c = L'\uFF5C';
    int w = charWidth(c);
    if (lineWidth + w < lineLimit) {
      line += c;
      lineWidth += w;
    } else {
      // The break goes before each finished line, so the joined text starts with one. At a limit
      // of 100 and characters 40 wide, a line holds two: a third would make 120.
      hint += L'\r';
      hint += line;
      line.assign(1, c);
      lineWidth = w;
    }
  }
  if (hint.empty())
    hint = line;
  else
    hint += L'\r' + line;
  return W(TrimChars(U(hint), u"\r", false));
}

std::wstring FullTextHintOf(HWND edit) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
  std::wstring text = Window(edit).Text();
  RECT outer = Window(edit).ScreenRect();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // Measures in whatever font dc holds, so the font stays selected until FullTextHint has
  // returned.
  auto charWidth = [dc](wchar_t c) {
    SIZE s{};
    GetTextExtentPoint32W(dc, &c, 1, &s);
    return static_cast<int>(s.cx);
  };
  std::wstring hint = FullTextHint(text, TextWidthInFont(text, font), outer.right - outer.left, HintLineLimit(), charWidth);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return hint;
}

}  // namespace pelmora
