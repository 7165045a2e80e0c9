// Helpers for the open-folder tests: fake peer processes, the Z-order, the
// clipboard and throw-away folders.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "test_process.h"

namespace pelmora_test {

// A fake peer process; killed when the object goes.
class Peer {
 public:
  // Starts `exe` with one argument per window (see fake_folder_peer.cpp) and
  // waits until all its windows exist.
  explicit Peer(const std::vector<std::wstring>& windows, const std::wstring& exe = std::wstring());
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool started() const { return windows_.size() == expected_; }
  HWND window(size_t i) const { return windows_.at(i); }
  DWORD processId() const { return pi_.dwProcessId; }
  HANDLE process() const { return pi_.hProcess; }

 private:
  // Starts the process and waits for its windows. False when it could not be
  // started or ended before its windows existed, which is worth another try;
  // true otherwise, with started() telling whether the windows came.
  bool TryStart(const std::wstring& program, std::wstring cmd);

  PROCESS_INFORMATION pi_ = {};
  size_t expected_ = 0;
  std::vector<HWND> windows_;
};

// A folder path of exactly `length` characters, with Chinese names in it.
std::wstring DeepFolder(size_t length);

// Orders the windows so that the first is the topmost of all.
void StackTopDown(std::initializer_list<HWND> windows);

// A message-only window of this thread, for the clipboard.
class OwnWindow {
 public:
  OwnWindow();
  ~OwnWindow();
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// One clipboard format with its bytes.
struct ClipFormat {
  UINT format;
  std::string bytes;
};
inline bool operator==(const ClipFormat& a, const ClipFormat& b) { return a.format == b.format && a.bytes == b.bytes; }

// Replaces the clipboard with these formats (memory formats only).
bool PutOnClipboard(HWND owner, const std::vector<ClipFormat>& formats);
bool PutTextOnClipboard(HWND owner, const std::wstring& text);
// Every format on the clipboard in its order, with the bytes of memory ones.
std::vector<ClipFormat> ReadClipboard(HWND owner);
std::wstring ClipboardText(HWND owner);
std::string TextBytes(const std::wstring& text);

// A folder under the temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& relative);
  ~TempFolder();
  const std::wstring& path() const { return path_; }  // no trailing backslash

 private:
  std::wstring path_;
};

bool WriteUtf16File(const std::wstring& path, const std::wstring& text);
std::wstring ReadUtf16File(const std::wstring& path);

}  // namespace pelmora_test
