// The run's claimed names, and the order of its planning turns.
#include "job/run_names.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {
namespace {

// Windows file names ignore case; its file systems compare by upper case
// without regard to language.
std::u16string Key(const std::u16string& path) {
#ifdef _WIN32
  std::u16string key = path;
  if (!key.empty())
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<LPCWSTR>(path.c_str()),
                  static_cast<int>(path.size()), reinterpret_cast<LPWSTR>(key.data()), static_cast<int>(key.size()),
                  nullptr, nullptr, 0);
  for (char16_t& c : key)
    if (c == u'/') c = u'\\';
  return key;
#else
  return path;
#endif
}

}  // namespace

bool RunNames::Claim(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return claimed_.insert(Key(path)).second;
}

void RunNames::Release(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  claimed_.erase(Key(path));
}

void PlanningOrder::WaitFor(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return next_ >= index; });
}

void PlanningOrder::Done(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= done_.size() || done_[index]) return;
  done_[index] = true;
  while (next_ < done_.size() && done_[next_]) ++next_;
  changed_.notify_all();
}

}  // namespace pelmora
