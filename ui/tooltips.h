// The hints of one form, shown as tooltips: several lines where the hint has
// a carriage return, up for 10 s, in the application's hint colour. One tool
// per control, disabled controls included: the form passes on the pointer's
// moves over them, which they do not get themselves.
#pragma once
#include <windows.h>

#include <map>
#include <string>

namespace pelmora {

class Tooltips {
 public:
  ~Tooltips();
  // The tooltip window has no owner: under Wine a window that owns another
  // one cannot become topmost, and the forms must.
  void Create(HWND form);
  void Destroy();
  HWND Handle() const { return tip_; }

  void SetHint(HWND control, const std::wstring& text);
  std::wstring Hint(HWND control) const;
  // Shows the control's hint at the pointer at once; hides it when empty.
  void ShowNow(HWND control);

  // How long a hint stays up, for every form.
  static constexpr int kShowMs = 10000;
  // The application-wide hint text colour; applies to every live tooltip.
  static void SetAppHintTextColor(COLORREF color);

 private:
  HWND form_ = nullptr;
  HWND tip_ = nullptr;
  std::map<HWND, std::wstring> hints_;
};

}  // namespace pelmora
