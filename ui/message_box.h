// The application's modal message box, the stay-on-top switch and the
// bracket that keeps a stay-on-top window from covering its own boxes.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

// Replaceable so that tests can answer boxes: gets what would be shown and
// returns the button pressed (IDOK, IDYES, IDNO).
using BoxFunction = int (*)(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
// nullptr brings back the system's message box. Returns the previous one.
BoxFunction SetBoxFunction(BoxFunction f);

// The box itself, without the bracket.
int AppMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

bool IsStayOnTop(HWND window);
// Changes only the topmost placement: no move, no size, no activation.
void SetStayOnTop(HWND window, bool on);

// Before a modal box: the window stops being stay-on-top. Afterwards it is
// stay-on-top again when its switch is checked at that moment.
class StayOnTopBracket {
 public:
  StayOnTopBracket(HWND window, HWND stayOnTopSwitch);
  ~StayOnTopBracket();
  StayOnTopBracket(const StayOnTopBracket&) = delete;
  StayOnTopBracket& operator=(const StayOnTopBracket&) = delete;

 private:
  HWND window_;
  HWND switch_;
};

// The message box inside the bracket.
int BracketedMessageBox(HWND window, HWND stayOnTopSwitch, const std::wstring& text, const std::wstring& caption,
                        UINT flags);

}  // namespace pelmora
