#include "explorer_folder.h"

#include <exdisp.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include "foreign_window.h"
#include "window_class.h"

namespace pelmora {

namespace {

using Microsoft::WRL::ComPtr;

const wchar_t kCabinet[] = L"CabinetWClass";
const wchar_t kExplore[] = L"ExploreWClass";

struct TExplorerEnumInfo {
  HWND Hwnd = nullptr;
  std::wstring ClassName;
  std::wstring FolderPath;
};

struct HostEnumState {
  HWND Hwnd = nullptr;
  bool Found = false;
};

bool IsExplorerClass(HWND w) {
  std::wstring cls = WindowClassName(w);
  return SameClassName(cls, kCabinet) || SameClassName(cls, kExplore);
}

BOOL CALLBACK EnumExplorerWindowProc(HWND child, LPARAM lParam) {
  if (!IsWindowVisible(child) || !IsExplorerClass(child)) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = child;
  return FALSE;
}

BOOL CALLBACK EnumExplorerHostProc(HWND child, LPARAM lParam) {
  if (!IsWindowVisible(child) || !IsWindowOfClass(child, kCabinet)) return TRUE;
  auto* state = reinterpret_cast<HostEnumState*>(lParam);
  state->Hwnd = child;
  state->Found = true;
  return FALSE;
}

// The first toolbar under "Breadcrumb Parent" under "msctls_progress32" ends
// the search, even when its text is empty or it does not answer.
BOOL CALLBACK EnumBreadcrumbProc(HWND child, LPARAM lParam) {
  if (!IsWindowOfClass(child, L"ToolbarWindow32")) return TRUE;
  HWND parent = GetParent(child);
  if (!parent || !IsWindowOfClass(parent, L"Breadcrumb Parent")) return TRUE;
  if (!IsWindowOfClass(GetParent(parent), L"msctls_progress32")) return TRUE;
  auto* info = reinterpret_cast<TExplorerEnumInfo*>(lParam);
  info->Hwnd = child;
  info->ClassName = L"ToolbarWindow32";
  std::wstring text;
  if (!ReadForeignText(child, &text)) return FALSE;
  size_t space = text.find(L' ');
  info->FolderPath = space == std::wstring::npos ? text : text.substr(space + 1);
  return FALSE;
}

std::wstring ReadBreadcrumbFolder(HWND w) {
  TExplorerEnumInfo info;
  EnumChildWindows(w, EnumBreadcrumbProc, reinterpret_cast<LPARAM>(&info));
  return info.FolderPath;
}

// The parsing name of the folder an ID list stands for, or empty.
std::wstring ParsingNameOf(PCIDLIST_ABSOLUTE list) {
  ComPtr<IShellFolder> parent;
  PCUITEMID_CHILD last = nullptr;
  if (FAILED(SHBindToParent(list, IID_IShellFolder, &parent, &last))) return std::wstring();
  STRRET name = {};
  if (FAILED(parent->GetDisplayNameOf(last, SHGDN_FORPARSING, &name))) return std::wstring();
  // StrRetToStrW reads all three kinds (wide, offset into the item, ANSI
  // buffer) and frees a wide string it was given.
  wchar_t* text = nullptr;
  if (FAILED(StrRetToStrW(&name, last, &text)) || !text) return std::wstring();
  std::wstring result(text);
  CoTaskMemFree(text);
  return result;
}

std::wstring FolderOfBrowser(IDispatch* entry) {
  ComPtr<IServiceProvider> services;
  if (FAILED(entry->QueryInterface(IID_IServiceProvider, &services))) return std::wstring();
  ComPtr<IShellBrowser> browser;
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, &browser))) return std::wstring();
  ComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(&view)) || !view.Get()) return std::wstring();
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(GetShellViewFolderIDList(view.Get(), &list)) || !list) return std::wstring();
  std::wstring path = ParsingNameOf(list);
  CoTaskMemFree(list);
  return path;
}

std::wstring ReadShellWindowFolder(HWND w) {
  ComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, &windows))) {
    return std::wstring();
  }
  long count = 0;
  if (FAILED(windows->get_Count(&count))) return std::wstring();
  for (long i = count - 1; i >= 0; --i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    ComPtr<IDispatch> entry;
    if (FAILED(windows->Item(index, &entry)) || !entry.Get()) return std::wstring();
    ComPtr<IWebBrowser2> web;
    if (FAILED(entry->QueryInterface(IID_IWebBrowser2, &web))) return std::wstring();
    SHANDLE_PTR handle = 0;
    if (FAILED(web->get_HWND(&handle))) return std::wstring();
    if (reinterpret_cast<HWND>(handle) != w) continue;
    return FolderOfBrowser(entry.Get());
  }
  return std::wstring();
}

}  // namespace

HWND GetExplorerWindow(HWND w) {
  HWND found = nullptr;
  if (w) {
    if (IsExplorerClass(w)) return w;
    EnumChildWindows(w, EnumExplorerWindowProc, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  if ((found = FindWindowW(kCabinet, nullptr))) return found;
  if ((found = FindWindowW(kExplore, nullptr))) return found;
  EnumChildWindows(GetDesktopWindow(), EnumExplorerWindowProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool IsExplorerHost(HWND w) {
  for (HWND top = FindWindowW(kCabinet, nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
    if (top == w) return false;
  }
  if (IsWindowOfClass(w, kCabinet)) return true;
  HostEnumState state;
  state.Hwnd = w;
  EnumChildWindows(w, EnumExplorerHostProc, reinterpret_cast<LPARAM>(&state));
  return state.Found;
}

HRESULT GetShellViewFolderIDList(IShellView* view, PIDLIST_ABSOLUTE* list) {
  *list = nullptr;
  ComPtr<IPersistFolder2> folder;
  if (SUCCEEDED(view->QueryInterface(IID_IPersistFolder2, &folder)) &&
      SUCCEEDED(folder->GetCurFolder(list)) && *list) {
    return S_OK;
  }
  ComPtr<IPersistIDList> idList;
  if (SUCCEEDED(view->QueryInterface(IID_IPersistIDList, &idList)) &&
      SUCCEEDED(idList->GetIDList(list)) && *list) {
    return S_OK;
  }
  *list = nullptr;
  return E_NOTIMPL;
}

void GetExplorerFolder(HWND w, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  if (!w || !IsWindowOfClass(w, kCabinet)) return;
  Info.hFolderManager = w;
  Info.FolderPath = IsExplorerHost(w) ? ReadBreadcrumbFolder(w) : ReadShellWindowFolder(w);
}

}  // namespace pelmora
