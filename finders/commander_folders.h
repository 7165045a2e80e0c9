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
// False when Total Commander did not answer in time.
bool QueryTotalCommander(HWND window, int code, int* answer);
// The folder of a path line: its mask and trailing backslashes removed,
// except the backslash of a root ("C:\*.*" gives "C:\").
std::wstring FolderOfPathLine(const std::wstring& line);

HWND GetXYplorerWindow();
void GetXYplorerFolder(TOpenedFolderInfo& Info);
void GetXplorer2Folder(TOpenedFolderInfo& Info);

// Title contains "XYplorer", ASCII case ignored.
bool HasXYplorerTitle(HWND hwnd);

}  // namespace pelmora
