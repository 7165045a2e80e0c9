#include "commander_folders.h"

#include <shlwapi.h>

#include "foreign_window.h"
#include "text/text.h"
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
// An edit that does not answer ends it too: its program is hung or busy, and
// its other windows would keep us waiting just as long.
BOOL EnumAddress(HWND child, LPARAM lParam, const AddressChain& chain) {
  auto* info = reinterpret_cast<TEnumInfo*>(lParam);
  if (!IsAddressEdit(child, chain)) return TRUE;
  std::wstring text;
  if (!ReadForeignText(child, &text)) return FALSE;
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

std::wstring FolderOfPathLine(const std::wstring& line) {
  std::u16string text(line.begin(), line.end());
  std::u16string trimmed = TrimRightChars(text, u"*.\\", false);
  // A root keeps its backslash: "C:" alone means the drive's current
  // folder, which is not its root; a share's root keeps it alike.
  std::wstring folder(trimmed.begin(), trimmed.end());
  if (!folder.empty() && folder.size() < text.size() && text[folder.size()] == u'\\') {
    std::wstring withSeparator = folder + L'\\';
    // "C:\" is a root with its backslash, "\\server\share" without it.
    if (PathIsRootW(withSeparator.c_str()) || PathIsRootW(folder.c_str())) return withSeparator;
  }
  return folder;
}

bool HasXYplorerTitle(HWND hwnd) {
  wchar_t buf[256] = {};
  int n = GetWindowTextW(hwnd, buf, 256);
  std::u16string title(buf, buf + (n > 0 ? n : 0));
  for (char16_t& c : title) c = AsciiLower(c);
  return title.find(u"xyplorer") != std::u16string::npos;
}

bool QueryTotalCommander(HWND window, int code, int* answer) {
  LRESULT result = 0;
  if (!SendToForeignWindow(window, kTotalCommanderQuery, static_cast<WPARAM>(code), 0, &result)) return false;
  // The answer is a 32-bit number; window handles fit in it on 64-bit too.
  *answer = static_cast<int>(result);
  return true;
}

void GetTotalCommanderFolder(const std::wstring& Which, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  HWND t = FindWindowW(L"TTOTAL_CMD", nullptr);
  if (!t) return;
  Info.hFolderManager = t;
  std::u16string which(Which.begin(), Which.end());
  // A query that goes unanswered ends the look-up with no folder.
  int p = 0, active = 0;
  if (EqualsNoCaseAscii(which, u"LeftFolder")) {
    if (!QueryTotalCommander(t, 9, &p)) return;
  } else if (EqualsNoCaseAscii(which, u"RightFolder")) {
    if (!QueryTotalCommander(t, 10, &p)) return;
  } else if (EqualsNoCaseAscii(which, u"SourceFolder")) {
    if (!QueryTotalCommander(t, 1000, &active) || !QueryTotalCommander(t, active + 8, &p)) return;
  } else if (EqualsNoCaseAscii(which, u"SubtendFolder")) {
    if (!QueryTotalCommander(t, 1000, &active) || !QueryTotalCommander(t, 11 - active, &p)) return;
  }
  if (p == 0) return;
  HWND pathLine = reinterpret_cast<HWND>(static_cast<INT_PTR>(p));
  std::wstring text;
  if (!ReadForeignText(pathLine, &text)) return;
  Info.FolderPath = FolderOfPathLine(text);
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
