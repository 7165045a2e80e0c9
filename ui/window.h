// A plain, non-owning holder of a window handle with the few calls the
// forms need. Copying it copies the handle only.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

class Window {
 public:
  Window(HWND h = nullptr) : h_(h) {}
  HWND Handle() const { return h_; }
  operator HWND() const { return h_; }

  std::wstring Text() const;
  void SetText(const std::wstring& text) const { SetWindowTextW(h_, text.c_str()); }
  bool IsEnabled() const { return IsWindowEnabled(h_) != FALSE; }
  void Enable(bool on) const { EnableWindow(h_, on ? TRUE : FALSE); }
  bool IsChecked() const { return SendMessageW(h_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool on) const { SendMessageW(h_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  RECT ScreenRect() const;

 protected:
  HWND h_;
};

}  // namespace pelmora
