#include "process_path.h"

#include <psapi.h>

namespace pelmora {

namespace {

std::vector<DriveDevice> ListDriveDevices() {
  std::vector<DriveDevice> drives;
  wchar_t buf[260];
  DWORD len = GetLogicalDriveStringsW(260, buf);
  if (len >= 260) return drives;  // did not fit: nothing was written
  for (DWORD i = 0; i + 4 <= len; i += 4) {
    std::wstring drive(buf + i, 2);
    wchar_t device[260];
    if (QueryDosDeviceW(drive.c_str(), device, 260) == 0) continue;
    drives.emplace_back(drive, device);
  }
  return drives;
}

}  // namespace

std::wstring MapDevicePathToDrive(const std::wstring& devicePath, const std::vector<DriveDevice>& drives) {
  std::wstring result;
  for (const DriveDevice& d : drives) {
    if (d.second.empty() || devicePath.find(d.second) == std::wstring::npos) continue;
    result = d.first + devicePath.substr(d.second.size());
  }
  return result;
}

std::wstring GetProcessImagePath(DWORD processId) {
  std::vector<DriveDevice> drives = ListDriveDevices();
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (!process) return std::wstring();
  // The wide query: the ANSI one turns characters outside the code page
  // into '?', and the path then leads nowhere.
  wchar_t image[260];
  DWORD n = GetProcessImageFileNameW(process, image, 260);
  CloseHandle(process);
  if (n == 0) return std::wstring();
  return MapDevicePathToDrive(std::wstring(image, n), drives);
}

std::wstring GetWindowProcessPath(HWND hwnd) {
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(hwnd, &processId)) return std::wstring();
  return GetProcessImagePath(processId);
}

}  // namespace pelmora
