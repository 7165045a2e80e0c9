#include "popup_menu.h"

namespace pelmora {
namespace {

void SystemPopup(HWND owner, HMENU menu, POINT at) {
  // A drop does not activate the window; without the foreground the menu
  // would not close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr);
  PostMessageW(owner, WM_NULL, 0, 0);
}

PopupFunction g_popup = SystemPopup;

}  // namespace

HMENU CreatePopupFromTable(const MenuItemRow* items, size_t count) {
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; menu && i < count; ++i)
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(items[i].id), items[i].text);
  return menu;
}

PopupFunction SetPopupFunction(PopupFunction f) {
  PopupFunction old = g_popup;
  g_popup = f ? f : SystemPopup;
  return old;
}

void ShowPopupMenu(HWND owner, HMENU menu, POINT at) { g_popup(owner, menu, at); }

}  // namespace pelmora
