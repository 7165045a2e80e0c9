#include "office_peer.h"

#include <objbase.h>

#include <sstream>

#include "test_process.h"

namespace pelmora_test {

namespace {

const wchar_t kPeerExe[] = L"fake_office_peer.exe";

std::wstring NewGuidText() {
  GUID g;
  CoCreateGuid(&g);
  wchar_t buf[64];
  StringFromGUID2(g, buf, 64);
  return buf;
}

std::wstring WindowText(HWND w) {
  wchar_t buf[1024];
  int n = GetWindowTextW(w, buf, 1024);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

struct FrameSearch {
  DWORD pid;
  std::wstring caption;
  HWND found;
};

BOOL CALLBACK FindFrame(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<FrameSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid && WindowText(w) == s->caption) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindMarked(HWND w, LPARAM lp) {
  if (WindowText(w) == L"*") {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

ProgIdMap::~ProgIdMap() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (!it->existed) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, it->progId.c_str());
      continue;
    }
    std::wstring key = it->progId + L"\\CLSID";
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, it->clsid.c_str(),
                    static_cast<DWORD>((it->clsid.size() + 1) * sizeof(wchar_t)));
  }
}

std::wstring ProgIdMap::Map(const std::wstring& progId) {
  Saved s{progId, false, L""};
  HKEY existing;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, progId.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    s.existed = true;
    wchar_t buf[128];
    DWORD size = sizeof(buf);
    if (RegGetValueW(existing, L"CLSID", nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS)
      s.clsid = buf;
    RegCloseKey(existing);
  }
  bool seen = false;
  for (const Saved& earlier : saved_) seen = seen || earlier.progId == progId;
  if (!seen) saved_.push_back(s);

  std::wstring clsid = NewGuidText();
  std::wstring key = progId + L"\\CLSID";
  LSTATUS st = RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, clsid.c_str(),
                               static_cast<DWORD>((clsid.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(st, ERROR_SUCCESS) << "cannot register " << testing::PrintToString(progId);
  return clsid;
}

OfficePeer::~OfficePeer() { Stop(); }

testing::AssertionResult OfficePeer::Start(const PeerOptions& o) {
  static int serial = 0;
  std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
  std::wstring readyName = L"Local\\pelmora-office-peer-" + tag;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  log_ = std::wstring(temp) + L"pelmora-office-peer-" + tag + L".log";
  DeleteFileW(log_.c_str());

  std::wstring cmd = QuoteArgument(TestProgramFolder() + kPeerExe);
  for (const std::wstring& f : o.frames) cmd += L" --frame " + QuoteArgument(f);
  if (o.hidden) cmd += L" --hidden";
  if (o.hang) cmd += L" --hang";
  if (o.busyMs) cmd += L" --busy " + std::to_wstring(o.busyMs);
  if (!o.clsid.empty()) cmd += L" --clsid " + QuoteArgument(o.clsid) + L" --member " + QuoteArgument(o.member);
  if (!o.clsid.empty()) cmd += L" --path " + QuoteArgument(o.path);
  if (!o.noDocument.empty()) cmd += L" --no-document " + QuoteArgument(o.noDocument);
  cmd += L" --log " + QuoteArgument(log_) + L" --ready " + QuoteArgument(readyName);

  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  if (!ready) return testing::AssertionFailure() << "cannot create the ready event";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(ready);
    return testing::AssertionFailure() << "cannot start the peer, error " << GetLastError();
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  thread_ = pi.dwThreadId;

  HANDLE waits[] = {ready, process_};
  DWORD r = WaitForMultipleObjects(2, waits, FALSE, 20000);
  CloseHandle(ready);
  if (r != WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return testing::AssertionFailure() << "peer not ready (wait " << r << ", exit code " << code << ")";
  }
  for (const std::wstring& f : o.frames) {
    FrameSearch s{pi.dwProcessId, f, nullptr};
    EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&s));
    if (!s.found) return testing::AssertionFailure() << "frame not found: " << testing::PrintToString(f);
    frames_.push_back(s.found);
  }
  return testing::AssertionSuccess();
}

void OfficePeer::Stop() {
  if (!process_) return;
  PostThreadMessageW(thread_, WM_QUIT, 0, 0);
  if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
  process_ = nullptr;
  frames_.clear();
  DeleteFileW(log_.c_str());
}

std::vector<std::wstring> OfficePeer::Calls() const {
  std::vector<std::wstring> calls;
  HANDLE f = CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return calls;
  std::string bytes;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n) bytes.append(buf, n);
  CloseHandle(f);
  std::wstring text(bytes.size(), L'\0');
  int len = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                static_cast<int>(text.size()));
  text.resize(len > 0 ? static_cast<size_t>(len) : 0);
  std::wstringstream lines(text);
  for (std::wstring line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

HWND MarkedWindow(HWND frame) {
  HWND found = nullptr;
  EnumChildWindows(frame, FindMarked, reinterpret_cast<LPARAM>(&found));
  return found;
}

namespace {

// Whether the windows, and no other visible window, lead the window stack.
bool LeadTheStack(const std::vector<HWND>& windows) {
  size_t next = 0;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && next < windows.size(); w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == windows[next]) ++next;
    else if (IsWindowVisible(w)) return false;
  }
  return next == windows.size();
}

}  // namespace

// Wine applies a restacking of another process's window a little later, and
// its own X events may reorder again: ask until the order holds.
bool StackOnTop(const std::vector<HWND>& windows) {
  DWORD start = GetTickCount();
  do {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(50);
    if (LeadTheStack(windows)) return true;
  } while (GetTickCount() - start < 5000);
  return false;
}

std::wstring HandleText(HWND w) { return std::to_wstring(reinterpret_cast<UINT_PTR>(w)); }

}  // namespace pelmora_test
