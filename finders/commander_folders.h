// Total Commander, XYplorer and Xplorer2 show their folder as the text of a
// window of their own; these readers find that window and read it.
#pragma once
#include <windows.h>

#include <string>

#include "open_folder.h"

namespace pelmora {

// Total Commander's query message; codes 9 and 10 give the left and right
// path lines, 1000 the active panel (1 left, 2 right).
const UINT kTotalCommanderQuery = WM_USER + 50;

// Which: "LeftFolder", "RightFolder", "SourceFolder" or "SubtendFolder".
void GetTotalCommanderFolder(const std::wstring& Which, TOpenedFolderInfo& Info);
int QueryTotalCommander(HWND window, int code);

HWND GetXYplorerWindow();
void GetXYplorerFolder(TOpenedFolderInfo& Info);
void GetXplorer2Folder(TOpenedFolderInfo& Info);

// A control's text through WM_GETTEXT, at most 255 characters.
std::wstring ReadControlText(HWND hwnd);
// Title contains "XYplorer", ASCII case ignored.
bool HasXYplorerTitle(HWND hwnd);

}  // namespace pelmora
