// The folder of an Explorer window: through the Shell's window collection for
// a top-level window, through the address toolbar for a view embedded in
// another program's window.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include "open_folder.h"

namespace pelmora {

// With a window: the window itself if it is of an Explorer class, else its
// first visible Explorer-class descendant, else 0. With 0: the topmost
// top-level "CabinetWClass", else "ExploreWClass", else the first visible
// Explorer-class window anywhere under the desktop.
HWND GetExplorerWindow(HWND w);

// True for a window that holds an embedded Explorer view; a top-level
// Explorer window, and any window below the topmost one, is no host.
bool IsExplorerHost(HWND w);

// Reads the folder of a "CabinetWClass" window; never fails outwards.
void GetExplorerFolder(HWND w, TOpenedFolderInfo& Info);

// The view's folder as an item ID list, freed by the caller with
// CoTaskMemFree; E_NOTIMPL when the view offers no way to it.
HRESULT GetShellViewFolderIDList(IShellView* view, PIDLIST_ABSOLUTE* list);

}  // namespace pelmora
