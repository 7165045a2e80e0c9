// The executable of the process behind a window, in drive-letter form.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace pelmora {

// Empty when the process cannot be opened or its device has no drive letter.
std::wstring GetWindowProcessPath(HWND hwnd);
std::wstring GetProcessImagePath(DWORD processId);

// A drive ("C:") and its device name ("\Device\HarddiskVolume1").
using DriveDevice = std::pair<std::wstring, std::wstring>;

// Turns a device-form path into drive-letter form: every drive whose device
// name occurs in the path replaces the path's first characters (as many as
// the device name has) with its letter; the last such drive in the list wins.
std::wstring MapDevicePathToDrive(const std::wstring& devicePath, const std::vector<DriveDevice>& drives);

}  // namespace pelmora
