#include "dopus_folder.h"

#include <shellapi.h>

#include <cwchar>
#include <stdexcept>

#include "clip_backup.h"
#include "foreign_window.h"
#include "process_path.h"
#include "text/text.h"
#include "window_class.h"

namespace pelmora {

const wchar_t kDirectoryOpusCommand[] = L"/cmd Clipboard SET {sourcepath$}";

ClipboardError::ClipboardError() : EngineError(u"无法打开剪贴板。") {}

namespace {

// A message-only window of this thread that opens the clipboard for the
// backup and owns it after the restore.
class ClipOwnerWindow {
 public:
  ClipOwnerWindow() {
    hwnd_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~ClipOwnerWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  ClipOwnerWindow(const ClipOwnerWindow&) = delete;
  ClipOwnerWindow& operator=(const ClipOwnerWindow&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

enum class Answer { None, Opened, Held };

// Waits for the command program's text and opens the clipboard on it.
// Messages sent to this thread's windows are handled meanwhile: a program
// that empties a clipboard one of them owns sends it WM_DESTROYCLIPBOARD and
// waits for the answer. Held: the text came but the clipboard stayed open
// elsewhere until the time ran out.
Answer WaitForNewClipboardText(DWORD sequenceBefore, DWORD timeoutMs, HWND owner) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  bool answered = false;
  for (;;) {
    if (!answered) {
      answered = GetClipboardSequenceNumber() != sequenceBefore && IsClipboardFormatAvailable(CF_UNICODETEXT);
    }
    if (answered && OpenClipboard(owner)) return Answer::Opened;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return answered ? Answer::Held : Answer::None;
    DWORD slice = static_cast<DWORD>(deadline - now < 10 ? deadline - now : 10);
    MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_SENDMESSAGE, 0);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// The open clipboard's Unicode text, empty when it holds none; closes it.
std::wstring TakeClipboardText() {
  std::wstring text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      SIZE_T max = GlobalSize(h) / sizeof(wchar_t);
      text.assign(p, wcsnlen(p, max));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

std::wstring CommandProgramPath(const std::wstring& managerExe) {
  size_t slash = managerExe.find_last_of(L'\\');
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : managerExe.substr(0, slash + 1);
  return folder + L"dopusrt.exe";
}

// Asks the command program for the folder; empty when it cannot be started
// or leaves no answer in time.
std::wstring AskCommandProgram(HWND lister, const std::wstring& program, const std::wstring& Command, HWND owner) {
  DWORD sequenceBefore = GetClipboardSequenceNumber();
  HINSTANCE started = ShellExecuteW(nullptr, nullptr, program.c_str(), Command.c_str(), nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(started) <= 32) return std::wstring();
  // The lister's answers are not needed, and a lister that does not take
  // them in time is let be.
  SendToForeignWindow(lister, WM_KILLFOCUS, 0, 0, nullptr);
  Answer answer = WaitForNewClipboardText(sequenceBefore, kDirectoryOpusAnswerWaitMs, owner);
  SendToForeignWindow(lister, WM_SETFOCUS, 0, 0, nullptr);
  if (answer == Answer::None) return std::wstring();
  if (answer == Answer::Held) throw ClipboardError();
  std::wstring text = TakeClipboardText();
  std::u16string trimmed = TrimChars(std::u16string(text.begin(), text.end()), u"\"", false);
  return std::wstring(trimmed.begin(), trimmed.end());
}

}  // namespace

void GetDirectoryOpusFolder(TOpenedFolderInfo& Info) {
  GetDirectoryOpusFolderByCommand(kDirectoryOpusCommand, Info);
}

void GetDirectoryOpusFolderByCommand(const std::wstring& Command, TOpenedFolderInfo& Info) {
  Info = TOpenedFolderInfo();
  if (TrimChars(std::u16string(Command.begin(), Command.end()), u" ", false).empty()) return;
  HWND lister = FindWindowW(L"dopus.lister", nullptr);
  HWND dialog = nullptr;
  if (lister) {
    Info.hFolderManager = lister;
    std::wstring exe = GetWindowProcessPath(lister);
    if (HWND fg = GetForegroundWindow()) {
      if (IsWindowOfClass(fg, L"#32770")) dialog = fg;
    }
    ClipOwnerWindow owner;
    TClipBackuper backup(owner.get());
    backup.BackupClip(true);
    // The user's clipboard comes back on every path, and only then may an
    // error reach the caller.
    try {
      Info.FolderPath = AskCommandProgram(lister, CommandProgramPath(exe), Command, owner.get());
    } catch (...) {
      backup.RestoreClip();
      if (dialog) SwitchToThisWindow(dialog, TRUE);
      throw;
    }
    backup.RestoreClip();
  }
  if (dialog) SwitchToThisWindow(dialog, TRUE);
}

}  // namespace pelmora
