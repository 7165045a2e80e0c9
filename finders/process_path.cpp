#include "process_path.h"

namespace pelmora {

namespace {

// The longest path the system hands out, in characters.
const DWORD kLongestPath = 32768;

}  // namespace

std::wstring GetProcessImagePath(DWORD processId) {
  // The limited right is enough for the name and is granted for processes
  // of other users' sessions and elevated ones too.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::wstring();
  // The system gives the drive-letter (or UNC) form itself, for a path of
  // any length and any characters; no device names to match by hand.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, &path[0], &size)) {
      path.resize(size);
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= kLongestPath) {
      path.clear();
      break;
    }
    path.resize(path.size() * 2);
  }
  CloseHandle(process);
  return path;
}

std::wstring GetWindowProcessPath(HWND hwnd) {
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(hwnd, &processId)) return std::wstring();
  return GetProcessImagePath(processId);
}

}  // namespace pelmora
