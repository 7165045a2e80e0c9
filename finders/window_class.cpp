#include "window_class.h"

#include "text/text.h"

namespace pelmora {

std::wstring WindowClassName(HWND hwnd) {
  wchar_t buf[256];
  int n = GetClassNameW(hwnd, buf, 256);
  return n > 0 ? std::wstring(buf, static_cast<size_t>(n)) : std::wstring();
}

bool SameClassName(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b);
  return EqualsNoCaseAscii(std::u16string(a.begin(), a.end()), std::u16string(other.begin(), other.end()));
}

bool IsWindowOfClass(HWND hwnd, const wchar_t* className) {
  return SameClassName(WindowClassName(hwnd), className);
}

}  // namespace pelmora
