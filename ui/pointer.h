// Where the mouse pointer is, in screen coordinates; replaceable so that
// tests can act at chosen points without moving the real pointer, which
// Wine moves only when the display lets it.
#pragma once
#include <windows.h>

namespace pelmora {

using PointerFunction = POINT (*)();
PointerFunction SetPointerFunction(PointerFunction f);  // nullptr: GetCursorPos again

POINT PointerPosition();

}  // namespace pelmora
