#include "window.h"

namespace pelmora {

std::wstring Window::Text() const {
  int n = GetWindowTextLengthW(h_);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h_, &s[0], n + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

RECT Window::ScreenRect() const {
  RECT r{};
  GetWindowRect(h_, &r);
  return r;
}

}  // namespace pelmora
