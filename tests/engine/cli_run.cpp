#include "cli_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"
#include "fs/paths.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include "test_process.h"
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pelmora::test {
namespace {

std::u16string CliPath() {
  const std::u16string built = Utf8ToU16(PELMORA_CLI_PATH);
#ifdef _WIN32
  // Built on the Linux side: under Wine its folder is on drive Z:.
  if (!built.empty() && built[0] == u'/') {
    std::u16string w = u"Z:" + built;
    for (char16_t& c : w)
      if (c == u'/') c = u'\\';
    return w;
  }
#endif
  return built;
}

#ifdef _WIN32
std::wstring Quote(const std::u16string& arg) { return pelmora_test::QuoteArgument(std::wstring(arg.begin(), arg.end())); }

HANDLE InheritableFile(const std::u16string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  return CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                     0, nullptr);
}
#endif

}  // namespace

CliRun RunCli(const std::vector<std::u16string>& args, const std::u16string& cwd,
              const std::function<bool()>& interruptWhen) {
  TempDir logs;
  const std::u16string outPath = logs / u"out.txt", errPath = logs / u"err.txt";
  CliRun r;
#ifdef _WIN32
  std::wstring line = Quote(CliPath());  // argv[0] as the program sees it
  for (const auto& a : args) line += L" " + Quote(a);
  HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  const std::u16string cli = CliPath();
  const std::wstring app(cli.begin(), cli.end());
  const std::wstring dir(cwd.begin(), cwd.end());
  // A console event reaches only processes attached to the console it is
  // raised in: a program to be interrupted shares the test's, in a process
  // group of its own so that the test is spared. Such a group ignores
  // Ctrl+C until it asks for it, so it gets Ctrl+Break, which the program
  // takes the same way.
  if (interruptWhen) AllocConsole();  // fails harmlessly when there is one already
  const DWORD flags = interruptWhen ? CREATE_NEW_PROCESS_GROUP : CREATE_NO_WINDOW;
  if (CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                     cwd.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    // The peak is read while the program runs: not every system keeps it
    // for a process that has ended.
    for (int waited = 0; waited < 120000; waited += 10) {
      PROCESS_MEMORY_COUNTERS pmc = {};
      pmc.cb = sizeof(pmc);
      if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc)))
        r.peakMemory = std::max<int64_t>(r.peakMemory, static_cast<int64_t>(pmc.PeakPagefileUsage));
      if (WaitForSingleObject(pi.hProcess, 10) != WAIT_TIMEOUT) break;
      if (interruptWhen && !r.interrupted && r.interruptError == 0 && interruptWhen()) {
        r.interrupted = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId) != 0;
        if (!r.interrupted) r.interruptError = static_cast<int>(GetLastError());
      }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << U16ToUtf8(CliPath()) << ": " << GetLastError();
  }
  CloseHandle(out);
  CloseHandle(err);
#else
  std::vector<std::string> argv8 = {U16ToUtf8(CliPath())};
  for (const auto& a : args) argv8.push_back(U16ToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out8 = U16ToUtf8(outPath), err8 = U16ToUtf8(errPath), cwd8 = U16ToUtf8(cwd);
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out8.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err8.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || n < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || dup2(n, 0) < 0) _exit(127);
    if (!cwd8.empty() && chdir(cwd8.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  pid_t ended = 0;
  // Polled, so the interrupt can be sent while it runs; bounded so a hang fails the test.
  for (int waited = 0; pid > 0 && waited < 300000; waited += 5) {
    ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended != 0) break;
    if (interruptWhen && !r.interrupted && interruptWhen()) {
      kill(pid, SIGINT);
      r.interrupted = true;
    }
    usleep(5000);
  }
  if (pid > 0 && ended == 0) {
    ADD_FAILURE() << "pelmora-cli did not end within 300 s";
    kill(pid, SIGKILL);
    ended = wait4(pid, &status, 0, &usage);
  }
  if (ended == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.peakMemory = static_cast<int64_t>(usage.ru_maxrss) * 1024;
#endif
  r.out = ReadBytes(outPath);
  r.err = ReadBytes(errPath);
  return r;
}


}  // namespace pelmora::test
