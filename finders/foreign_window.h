// Messages to other programs' windows. Such a program may be busy or hung;
// it must never hold this one up, so every message goes out with a bound.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

// How long another program gets to answer one message.
const UINT kForeignAnswerMs = 2000;

// Sends a message to another program's window and waits at most
// kForeignAnswerMs; messages sent to this thread's own windows are handled
// meanwhile. False when the window did not answer in time (hung or busy),
// is gone, or its thread ended while being asked.
bool SendToForeignWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The longest text read from another program: a path never has more
// characters, so a control that claims more holds no path.
const size_t kMaxForeignText = 32768;

// The whole text of another program's control (its length first, then the
// text), never cut. False when the control did not answer or claims a text
// longer than kMaxForeignText (no buffer is made for it); an empty text
// that was read is a success.
bool ReadForeignText(HWND hwnd, std::wstring* text);

}  // namespace pelmora
