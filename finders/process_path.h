// The executable of the process behind a window, in the Win32 path form.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

// Empty when the window or the process is gone or cannot be opened.
std::wstring GetWindowProcessPath(HWND hwnd);
std::wstring GetProcessImagePath(DWORD processId);

}  // namespace pelmora
