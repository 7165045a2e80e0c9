#include "console.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace pelmora::cli {
namespace {

// Written from a signal handler or the console's own thread.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_finished{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

#ifdef _WIN32
bool IsTerminal(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_interrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // Windows ends the process when this returns (and after about 5 s
      // anyway): give the jobs a moment to remove their temporary files.
      g_interrupted = true;
      for (int waited = 0; waited < 4000 && !g_finished; waited += 50) Sleep(50);
      return FALSE;
    default:
      return FALSE;
  }
}
#else
void OnSigint(int) { g_interrupted = true; }
#endif

}  // namespace

#ifdef _WIN32
void Write(Stream stream, const std::u16string& text) {
  HANDLE h = GetStdHandle(stream == Stream::Err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD done;
  if (IsTerminal(h)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  } else {
    const std::string bytes = U16ToUtf8(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  }
}
bool ErrIsTerminal() { return IsTerminal(GetStdHandle(STD_ERROR_HANDLE)); }

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
void Write(Stream stream, const std::u16string& text) {
  FILE* f = stream == Stream::Err ? stderr : stdout;
  const std::string bytes = U16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
}
bool ErrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

void CatchInterrupt() {
  struct sigaction sa = {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}
#endif

bool InterruptRequested() { return g_interrupted; }
void MarkFinished() { g_finished = true; }

std::u16string AsLines(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\r') c = u'\n';
  return text;
}

void ProgressLine::Show(const std::u16string& text) {
  if (!enabled_) return;
  const size_t pad = width_ > text.size() ? width_ - text.size() : 0;
  Write(Stream::Err, u"\r" + text + std::u16string(pad * 2, u' '));
  width_ = text.size();
}

void ProgressLine::Clear() {
  if (!enabled_ || width_ == 0) return;
  // Chinese characters take two columns.
  Write(Stream::Err, u"\r" + std::u16string(width_ * 2, u' ') + u"\r");
  width_ = 0;
}

}  // namespace pelmora::cli
