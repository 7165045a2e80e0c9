// Fuzzes the size range language: any text must normalise without a crash,
// normalising twice changes nothing, and a value's membership is the same
// for the raw text's normalised form and for its re-normalised form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "job/size_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  const std::u16string once = pelmora::NormalizeSizeRanges(text);
  const std::u16string twice = pelmora::NormalizeSizeRanges(once);
  if (once != twice) std::abort();
  for (char16_t c : once)
    if (c <= u' ' || c == u'\uFF0C') std::abort();  // no blanks, only ASCII commas
  static const double kValues[] = {0, 0.5, 1, 5, 10, 1e6, 9.3e18, 1e300};
  for (double v : kValues) {
    if (pelmora::IsSizeInRanges(once, v) != pelmora::IsSizeInRanges(twice, v)) std::abort();
    if (once.empty() && pelmora::IsSizeInRanges(once, v)) std::abort();
  }
  return 0;
}
