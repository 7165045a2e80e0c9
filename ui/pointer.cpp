/*
 * Reports the pointer position through g_pointer, which nullptr resets to SystemPointer.
 */
#include "pointer.h"

namespace pelmora {
namespace {

POINT SystemPointer() {
  // Remains 0, 0 if GetCursorPos fails.
  POINT pt{};
  GetCursorPos(&pt);
  return pt;
}

PointerFunction g_pointer = SystemPointer;

}  // namespace

PointerFunction SetPointerFunction(PointerFunction f) {
  PointerFunction old = g_pointer;
  g_pointer = f ? f : SystemPointer;
  return old;
}

POINT PointerPosition() { return g_pointer(); }

}  // namespace pelmora
