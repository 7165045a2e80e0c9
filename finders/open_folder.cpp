#include "open_folder.h"

#include "commander_folders.h"
#include "dopus_folder.h"
#include "explorer_folder.h"
#include "text/text.h"
#include "window_class.h"

namespace pelmora {

namespace {

enum class Manager { None, Explorer, TotalCommander, DirectoryOpus, XYplorer, Xplorer2, FreeCommander };

struct ManagerClass {
  const wchar_t* className;
  Manager manager;
};

const ManagerClass kManagerClasses[] = {
    {L"CabinetWClass", Manager::Explorer},
    {L"TTOTAL_CMD", Manager::TotalCommander},
    {L"dopus.lister", Manager::DirectoryOpus},
    {L"ThunderRT6FormDC", Manager::XYplorer},
    {L"ATL:ExplorerFrame", Manager::Xplorer2},
};

struct ManagerName {
  const char16_t* name;
  Manager manager;
};

const ManagerName kManagerNames[] = {
    {u"Explorer", Manager::Explorer},
    {u"TotalCommander", Manager::TotalCommander},
    {u"DirectoryOpus", Manager::DirectoryOpus},
    {u"XYplorer", Manager::XYplorer},
    {u"Xplorer2", Manager::Xplorer2},
    {u"FreeCommander", Manager::FreeCommander},
};

Manager ManagerOfClass(const std::wstring& cls) {
  for (const ManagerClass& m : kManagerClasses) {
    if (SameClassName(cls, m.className)) return m.manager;
  }
  std::u16string lowered(cls.begin(), cls.end());
  for (char16_t& c : lowered) c = AsciiLower(c);
  if (lowered.rfind(u"freecommanderxe", 0) == 0) return Manager::FreeCommander;
  return Manager::None;
}

void ExplorerSearch(TOpenedFolderInfo& Info) {
  GetExplorerFolder(GetExplorerWindow(nullptr), Info);
  if (Info.FolderPath.empty()) GetExplorerFolder(GetExplorerWindow(GetDesktopWindow()), Info);
}

void ReadManagerFolder(Manager manager, HWND window, TOpenedFolderInfo& Info) {
  switch (manager) {
    case Manager::Explorer: GetExplorerFolder(window, Info); break;
    case Manager::TotalCommander: GetTotalCommanderFolder(L"SourceFolder", Info); break;
    case Manager::DirectoryOpus: GetDirectoryOpusFolder(Info); break;
    case Manager::XYplorer: GetXYplorerFolder(Info); break;
    case Manager::Xplorer2: GetXplorer2Folder(Info); break;
    case Manager::FreeCommander: GetFreeCommanderFolder(Info); break;
    case Manager::None: break;
  }
}

}  // namespace

HWND GetForemostFolderManager() {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    std::wstring cls = WindowClassName(w);
    if (SameClassName(cls, L"ThunderRT6FormDC")) {
      // Other Visual Basic programs share the class; only XYplorer counts,
      // and a look-alike is not tested as an Explorer host either.
      if (HasXYplorerTitle(w)) return w;
      continue;
    }
    if (ManagerOfClass(cls) != Manager::None) return w;
    if (IsExplorerHost(w)) return GetExplorerWindow(w);
  }
  return GetExplorerWindow(GetDesktopWindow());
}

void GetFreeCommanderFolder(TOpenedFolderInfo& Info) { Info = TOpenedFolderInfo(); }

void GetFolderByManagerName(const std::wstring& ManagerName, bool ExplorerFallback, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  std::u16string name(ManagerName.begin(), ManagerName.end());
  for (const auto& row : kManagerNames) {
    if (!EqualsNoCaseAscii(name, row.name)) continue;
    if (row.manager == Manager::Explorer) {
      ExplorerSearch(Info);
    } else {
      ReadManagerFolder(row.manager, nullptr, Info);
    }
    break;
  }
  if (Info.FolderPath.empty() && ExplorerFallback && !EqualsNoCaseAscii(name, u"Explorer")) ExplorerSearch(Info);
}

void GetOpenedFolderInfo(const std::wstring& ManagerName, bool ExplorerFallback, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  HWND w = GetForemostFolderManager();
  Manager manager = w ? ManagerOfClass(WindowClassName(w)) : Manager::None;
  if (manager == Manager::None) {
    if (ExplorerFallback) ExplorerSearch(Info);
    return;
  }
  ReadManagerFolder(manager, w, Info);
  if (Info.FolderPath.empty()) {
    GetFolderByManagerName(ManagerName, manager == Manager::Explorer ? false : ExplorerFallback, Info);
  }
}

}  // namespace pelmora
