// A pop-up menu at a screen point. The chosen item arrives later as a
// WM_COMMAND of the owner, as from any menu.
#pragma once
#include <windows.h>

namespace pelmora {

struct MenuItemRow {
  int id;
  const wchar_t* text;  // shown as written: no accelerator is added
};

HMENU CreatePopupFromTable(const MenuItemRow* items, size_t count);

// Replaceable so that tests can see the menu without a modal menu loop.
using PopupFunction = void (*)(HWND owner, HMENU menu, POINT at);
PopupFunction SetPopupFunction(PopupFunction f);  // nullptr: the system's menu again

void ShowPopupMenu(HWND owner, HMENU menu, POINT at);

}  // namespace pelmora
