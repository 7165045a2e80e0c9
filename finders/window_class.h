// Window classes of other programs, read and compared one way everywhere:
// a 256-character buffer, the whole name, ASCII letters without case.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

std::wstring WindowClassName(HWND hwnd);
bool SameClassName(const std::wstring& a, const wchar_t* b);
bool IsWindowOfClass(HWND hwnd, const wchar_t* className);

}  // namespace pelmora
