// Behaviour added to single controls by subclassing them once.
#pragma once
#include <windows.h>

namespace pelmora {

class ControlSet;

// A label that acts like a web link: hand cursor while the pointer is over
// it, italic and underlined text until the pointer leaves, and STN_CLICKED
// to its parent when the button is released over it, not when it goes down.
void MakeLinkLabel(ControlSet& controls, int id);

// Calls back on every pointer move over the control.
using MouseMoveCallback = void (*)(void* context, HWND control);
void WatchMouseMove(HWND control, MouseMoveCallback callback, void* context);

}  // namespace pelmora
