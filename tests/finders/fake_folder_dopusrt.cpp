// Stands in for a file manager's command program. It records the parameters
// it was given in "received.txt" beside itself, then follows "answer.txt"
// (UTF-16, three lines: delay in ms, mode, text):
//   set   wait the delay, then put the text on the clipboard
//   hold  put the text on the clipboard and keep it open for the delay, or
//         until the event "Local\pelmora-fake-dopusrt-release" is set
//   none  write nothing
#include <windows.h>

#include <string>

#include "test_process.h"

namespace {

std::wstring Beside(const wchar_t* name) { return pelmora_test::TestProgramFolder() + name; }

std::wstring ReadUtf16(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring text(GetFileSize(f, nullptr) / sizeof(wchar_t), L'\0');
  DWORD got = 0;
  ReadFile(f, &text[0], static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got, nullptr);
  CloseHandle(f);
  return text;
}

void WriteUtf16(const std::wstring& path, const std::wstring& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &put, nullptr);
  CloseHandle(f);
}

// The parameters: the command line after the program's own name.
std::wstring Parameters() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {}
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int wmain() {
  WriteUtf16(Beside(L"received.txt"), Parameters());
  std::wstring answer = ReadUtf16(Beside(L"answer.txt"));
  size_t a = answer.find(L'\n');
  size_t b = a == std::wstring::npos ? a : answer.find(L'\n', a + 1);
  if (b == std::wstring::npos) return 1;
  DWORD delay = static_cast<DWORD>(_wtoi(answer.substr(0, a).c_str()));
  std::wstring mode = answer.substr(a + 1, b - a - 1);
  std::wstring text = answer.substr(b + 1);
  if (mode == L"none") return 0;
  if (mode == L"set") Sleep(delay);

  // A hidden top-level window: under Wine a message-only one does not lock
  // the clipboard while it is open.
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  for (int i = 0; !OpenClipboard(w); ++i) {
    if (i == 200) return 3;
    Sleep(10);
  }
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  wchar_t* p = static_cast<wchar_t*>(GlobalLock(block));
  text.copy(p, text.size());
  p[text.size()] = 0;
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  if (mode == L"hold") {
    // The test may end the hold early through this event.
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, L"Local\\pelmora-fake-dopusrt-release");
    if (release) {
      WaitForSingleObject(release, delay);
      CloseHandle(release);
    } else {
      Sleep(delay);
    }
  }
  CloseClipboard();
  // As a real file manager may, bring its lister to the front.
  if (HWND lister = FindWindowW(L"dopus.lister", nullptr)) SetForegroundWindow(lister);
  return 0;
}
