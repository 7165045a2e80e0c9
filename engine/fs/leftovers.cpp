// Temporary file names and the clean-up of those a killed job left behind.
#include "fs/leftovers.h"

#include "fs/listings.h"
#include "fs/paths.h"
#include "text/text.h"

namespace pelmora {
namespace {

constexpr char16_t kPrefix[] = u".~pelmora-";
constexpr char16_t kSuffix[] = u".tmp";
constexpr size_t kPrefixLength = sizeof(kPrefix) / sizeof(kPrefix[0]) - 1;
constexpr size_t kSuffixLength = sizeof(kSuffix) / sizeof(kSuffix[0]) - 1;
// The number is below 2^47: at most 15 decimal digits.
constexpr size_t kMaxDigits = 15;

}  // namespace

std::u16string TempFileName(uint64_t number) {
  return kPrefix + ToU16(static_cast<long long>(number & 0x7FFFFFFFFFFFULL)) + kSuffix;
}

bool IsTempFileName(const std::u16string& name) {
  if (name.size() <= kPrefixLength + kSuffixLength) return false;
  if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
  if (name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) return false;
  const size_t digits = name.size() - kPrefixLength - kSuffixLength;
  if (digits > kMaxDigits) return false;
  for (size_t i = kPrefixLength; i < kPrefixLength + digits; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

int RemoveLeftoverTempFiles(const std::u16string& folder) {
  int removed = 0;
  for (const std::u16string& name : ListFileNames(folder))
    if (IsTempFileName(name) && RemoveFileIfUnused(JoinPath(folder, name))) ++removed;
  return removed;
}

void LeftoverSweep::Clear(const std::u16string& folder) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!cleared_.insert(folder).second) return;
  }
  RemoveLeftoverTempFiles(folder);
}

}  // namespace pelmora
