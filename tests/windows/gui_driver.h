// Driving the real Pelmora.exe from another process, as a user would:
// find its windows, fill fields, press buttons, read and answer its boxes.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace pelmora::test {

// Pelmora.exe of the same build tree as the running program.
std::wstring PelmoraExePath();
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// A running Pelmora.exe and its main window.
struct RunningPelmora {
  PROCESS_INFORMATION process{};
  HWND main = nullptr;
};
// Starts the program and waits for its main window; false when it does not come.
bool StartPelmora(RunningPelmora* p);
// Asks the window to close, ends the process if it is still there after a
// bound, and forgets both.
void EndPelmora(RunningPelmora* p);

// The program's main window once it is shown with its controls, or null.
HWND WaitForMainWindow(DWORD processId, int timeoutMs);
// A visible message box owned by the window, or null.
HWND FindBox(HWND owner);
HWND WaitForBox(HWND owner, int timeoutMs);

std::wstring TextOf(HWND h);
// The text of a message box, line breaks included.
std::wstring BoxText(HWND box);
// Clicks a button without waiting for what the click starts.
void PostClick(HWND button);
// Sends and waits, but never for longer than a few seconds.
LRESULT SendWithin(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void SetTextOf(HWND h, const std::wstring& text);

}  // namespace pelmora::test
