// The folder shown in the foremost file-manager window: Explorer, Total
// Commander, Directory Opus, XYplorer, Xplorer2 (FreeCommander is recognised
// and yields nothing).
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

// The result of every folder look-up; {nullptr, empty} when nothing was found.
struct TOpenedFolderInfo {
  HWND hFolderManager = nullptr;
  std::wstring FolderPath;
};

// Walks the top-level windows down the whole Z-order, hidden ones included,
// to the first file-manager window; 0 when none fits.
HWND GetForemostFolderManager();

// ManagerName ("Explorer", "TotalCommander", "DirectoryOpus", "XYplorer",
// "Xplorer2", "FreeCommander") is tried when reading the foremost manager
// fails; ExplorerFallback asks for the Explorer search then. The window's
// picker passes an empty name and false. May throw ClipboardError from the
// Directory Opus route.
void GetOpenedFolderInfo(const std::wstring& ManagerName, bool ExplorerFallback, TOpenedFolderInfo& Info);
void GetFolderByManagerName(const std::wstring& ManagerName, bool ExplorerFallback, TOpenedFolderInfo& Info);
void GetFreeCommanderFolder(TOpenedFolderInfo& Info);

}  // namespace pelmora
