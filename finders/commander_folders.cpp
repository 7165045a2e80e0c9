#include "commander_folders.h"

#include "text.h"
#include "window_class.h"

namespace pelmora {

namespace {

struct TEnumInfo {
  HWND Hwnd = nullptr;
  std::wstring FolderPath;
};

struct AddressChain {
  const wchar_t* parent;
  const wchar_t* grandparent;
};

bool IsAddressEdit(HWND child, const AddressChain& chain) {
  if (!IsWindowOfClass(child, L"Edit")) return false;
  HWND parent = GetParent(child);
  return parent && IsWindowOfClass(parent, chain.parent) && IsWindowOfClass(GetParent(parent), chain.grandparent);
}

// The first fitting edit with a text ends the search; an empty one does not.
BOOL EnumAddress(HWND child, LPARAM lParam, const AddressChain& chain) {
  auto* info = reinterpret_cast<TEnumInfo*>(lParam);
  if (!IsAddressEdit(child, chain)) return TRUE;
  std::wstring text = ReadControlText(child);
  if (text.empty()) return TRUE;
  info->FolderPath = text;
  return FALSE;
}

BOOL CALLBACK EnumXYplorerAddressProc(HWND child, LPARAM lParam) {
  return EnumAddress(child, lParam, {L"ThunderRT6PictureBoxDC", L"ThunderRT6FormDC"});
}

BOOL CALLBACK EnumXplorer2AddressProc(HWND child, LPARAM lParam) {
  return EnumAddress(child, lParam, {L"ComboBox", L"ToolbarWindow32"});
}

std::wstring AddressOf(HWND window, WNDENUMPROC proc) {
  TEnumInfo info;
  EnumChildWindows(window, proc, reinterpret_cast<LPARAM>(&info));
  return info.FolderPath;
}

}  // namespace

std::wstring ReadControlText(HWND hwnd) {
  wchar_t buf[256] = {};
  LRESULT n = SendMessageW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buf));
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  return std::wstring(buf, static_cast<size_t>(n));
}

bool HasXYplorerTitle(HWND hwnd) {
  wchar_t buf[256] = {};
  int n = GetWindowTextW(hwnd, buf, 256);
  std::u16string title(buf, buf + (n > 0 ? n : 0));
  for (char16_t& c : title) c = AsciiLower(c);
  return title.find(u"xyplorer") != std::u16string::npos;
}

int QueryTotalCommander(HWND window, int code) {
  return static_cast<int>(SendMessageW(window, kTotalCommanderQuery, static_cast<WPARAM>(code), 0));
}

void GetTotalCommanderFolder(const std::wstring& Which, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  HWND t = FindWindowW(L"TTOTAL_CMD", nullptr);
  if (!t) return;
  Info.hFolderManager = t;
  std::u16string which(Which.begin(), Which.end());
  LRESULT p = 0;
  if (EqualsNoCaseAscii(which, u"LeftFolder")) {
    p = QueryTotalCommander(t, 9);
  } else if (EqualsNoCaseAscii(which, u"RightFolder")) {
    p = QueryTotalCommander(t, 10);
  } else if (EqualsNoCaseAscii(which, u"SourceFolder")) {
    p = QueryTotalCommander(t, QueryTotalCommander(t, 1000) + 8);
  } else if (EqualsNoCaseAscii(which, u"SubtendFolder")) {
    p = QueryTotalCommander(t, 11 - QueryTotalCommander(t, 1000));
  }
  if (p == 0) return;
  // The answer is a 32-bit number; window handles fit in it on 64-bit too.
  HWND pathLine = reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<int>(p)));
  std::wstring text = ReadControlText(pathLine);
  std::u16string trimmed = TrimRightChars(std::u16string(text.begin(), text.end()), u"*.\\", false);
  Info.FolderPath.assign(trimmed.begin(), trimmed.end());
}

HWND GetXYplorerWindow() {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (IsWindowVisible(w) && IsWindowOfClass(w, L"ThunderRT6FormDC") && HasXYplorerTitle(w)) return w;
  }
  return nullptr;
}

void GetXYplorerFolder(TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  HWND x = GetXYplorerWindow();
  if (!x) return;
  Info.hFolderManager = x;
  Info.FolderPath = AddressOf(x, EnumXYplorerAddressProc);
}

void GetXplorer2Folder(TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  HWND x = FindWindowW(L"ATL:ExplorerFrame", nullptr);
  if (!x) return;
  Info.hFolderManager = x;
  Info.FolderPath = AddressOf(x, EnumXplorer2AddressProc);
}

}  // namespace pelmora
