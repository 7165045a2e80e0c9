#include "folder_support.h"

#include <shellapi.h>

namespace pelmora_test {

namespace {

struct PeerSearch {
  DWORD pid;
  std::vector<HWND>* windows;
};

BOOL CALLBACK CollectPeerWindow(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<PeerSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->pid) return TRUE;
  auto index = reinterpret_cast<INT_PTR>(GetPropW(w, L"PelmoraPeerIndex"));
  if (index >= 1 && static_cast<size_t>(index) <= s->windows->size()) (*s->windows)[index - 1] = w;
  return TRUE;
}

}  // namespace

Peer::Peer(const std::vector<std::wstring>& windows, const std::wstring& exe) : expected_(windows.size()) {
  std::wstring program = exe.empty() ? TestProgramFolder() + L"fake_folder_peer.exe" : exe;
  std::wstring cmd = QuoteArgument(program);
  for (const std::wstring& w : windows) cmd += L" " + QuoteArgument(w);
  // Under Wine a peer has been seen, rarely, to fail to start or to end at
  // once, before its windows existed; it is started again a moment later
  // before the test calls it missing.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Sleep(200);
    if (TryStart(program, cmd)) return;
  }
}

bool Peer::TryStart(const std::wstring& program, std::wstring cmd) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  if (!CreateProcessW(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
    pi_ = PROCESS_INFORMATION{};
    return false;
  }
  if (expected_ == 0) return true;
  ULONGLONG deadline = GetTickCount64() + 10000;
  std::vector<HWND> found(expected_, nullptr);
  for (;;) {
    PeerSearch s{pi_.dwProcessId, &found};
    EnumWindows(CollectPeerWindow, reinterpret_cast<LPARAM>(&s));
    bool all = true;
    for (HWND w : found) all = all && w;
    if (all) {
      windows_ = found;
      return true;
    }
    if (GetTickCount64() > deadline) return true;  // alive but windowless: not retried
    if (WaitForSingleObject(pi_.hProcess, 20) == WAIT_OBJECT_0) {
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
      pi_ = PROCESS_INFORMATION{};
      return false;
    }
  }
}

Peer::~Peer() {
  if (!pi_.hProcess) return;
  TerminateProcess(pi_.hProcess, 0);
  WaitForSingleObject(pi_.hProcess, 5000);
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
}

namespace {

// True when the windows stand in this order, top first, with any others between.
bool InOrder(const std::vector<HWND>& list) {
  size_t next = 0;
  for (HWND w = GetTopWindow(nullptr); w && next < list.size(); w = GetWindow(w, GW_HWNDNEXT))
    if (w == list[next]) ++next;
  return next == list.size();
}

}  // namespace

// Sets the order and waits until it has held for a moment, so that nothing
// the peers still do (a late show or activation) reorders them under the test.
void StackTopDown(std::initializer_list<HWND> windows) {
  std::vector<HWND> list(windows);
  const ULONGLONG deadline = GetTickCount64() + 3000;
  int steady = 0;
  while (steady < 3 && GetTickCount64() < deadline) {
    if (InOrder(list)) {
      ++steady;
    } else {
      steady = 0;
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Sleep(50);
  }
}

std::wstring DeepFolder(size_t length) {
  std::wstring path = L"C:\\图片 素材";
  for (int i = 1; path.size() < length; ++i) path += L"\\子文件夹 " + std::to_wstring(i);
  path.resize(length);
  // Cut anywhere, but never after a space or a separator: no folder ends so.
  if (path.back() == L' ' || path.back() == L'\\') path.back() = L'x';
  return path;
}

OwnWindow::OwnWindow()
    : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr)) {}

OwnWindow::~OwnWindow() { DestroyWindow(hwnd_); }

namespace {

bool OpenWithin(HWND owner, DWORD ms) {
  ULONGLONG deadline = GetTickCount64() + ms;
  while (!OpenClipboard(owner)) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

}  // namespace

bool PutOnClipboard(HWND owner, const std::vector<ClipFormat>& formats) {
  if (!OpenWithin(owner, 3000)) return false;
  EmptyClipboard();
  bool ok = true;
  for (const ClipFormat& f : formats) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f.bytes.size());
    memcpy(GlobalLock(block), f.bytes.data(), f.bytes.size());
    GlobalUnlock(block);
    ok = SetClipboardData(f.format, block) != nullptr && ok;
  }
  CloseClipboard();
  return ok;
}

std::string TextBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

bool PutTextOnClipboard(HWND owner, const std::wstring& text) {
  return PutOnClipboard(owner, {{CF_UNICODETEXT, TextBytes(text)}});
}

std::vector<ClipFormat> ReadClipboard(HWND owner) {
  std::vector<ClipFormat> out;
  if (!OpenWithin(owner, 3000)) return out;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    ClipFormat item{f, std::string()};
    if (f != CF_BITMAP && f != CF_ENHMETAFILE && f != CF_DSPENHMETAFILE && f != CF_METAFILEPICT && f != CF_PALETTE) {
      if (HANDLE h = GetClipboardData(f)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
          item.bytes.assign(p, GlobalSize(h));
          GlobalUnlock(h);
        }
      }
    }
    out.push_back(item);
  }
  CloseClipboard();
  return out;
}

std::wstring ClipboardText(HWND owner) {
  for (const ClipFormat& f : ReadClipboard(owner)) {
    if (f.format == CF_UNICODETEXT) return std::wstring(reinterpret_cast<const wchar_t*>(f.bytes.c_str()));
  }
  return std::wstring();
}

TempFolder::TempFolder(const std::wstring& relative) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp) + relative;
  for (size_t i = path_.find(L'\\', 3); i != std::wstring::npos; i = path_.find(L'\\', i + 1)) {
    CreateDirectoryW(path_.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  std::wstring from = path_ + L'\0';  // the list ends with two zeros
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

bool WriteUtf16File(const std::wstring& path, const std::wstring& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  BOOL ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &put, nullptr);
  CloseHandle(f);
  return ok && put == text.size() * sizeof(wchar_t);
}

std::wstring ReadUtf16File(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring text(GetFileSize(f, nullptr) / sizeof(wchar_t), L'\0');
  DWORD got = 0;
  if (!text.empty()) ReadFile(f, &text[0], static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got, nullptr);
  CloseHandle(f);
  return text;
}

}  // namespace pelmora_test
