// The temporary files entries are written into, and the ones a killed job
// left behind.
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace pelmora {

// ".~pelmora-<number>.tmp"
std::u16string TempFileName(uint64_t number);
// Exactly that pattern: the only names the clean-up below ever touches.
bool IsTempFileName(const std::u16string& name);

// Removes from folder the temporary files that a job killed midway (power
// loss, Task Manager) left behind: files named by the pattern above that no
// process holds open. A file being written by another job is held open and
// stays. Returns how many were removed.
int RemoveLeftoverTempFiles(const std::u16string& folder);

// The clean-up above once per folder for the jobs of one run, which may be
// many documents into one folder, on several threads.
class LeftoverSweep {
 public:
  void Clear(const std::u16string& folder);

 private:
  std::mutex mutex_;
  std::set<std::u16string> cleared_;
};

}  // namespace pelmora
