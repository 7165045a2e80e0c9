// pelmora-cli started as its own process, as built, for the command-line tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::test {

struct CliRun {
  int status = -1;
  std::string out, err;  // UTF-8
  int64_t peakMemory = 0;  // bytes: private commit on Windows, resident set elsewhere
  bool interrupted = false;  // the interrupt was sent
  int interruptError = 0;    // why it could not be sent (Windows error code)
};

// Runs pelmora-cli with args in cwd (the test's own when empty). When
// interruptWhen is given, it is asked every few milliseconds while the
// program runs, and once it says yes the program gets Ctrl+C (SIGINT;
// on Windows Ctrl+Break through a console shared with the test).
CliRun RunCli(const std::vector<std::u16string>& args, const std::u16string& cwd = {},
              const std::function<bool()>& interruptWhen = {});

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace pelmora::test
