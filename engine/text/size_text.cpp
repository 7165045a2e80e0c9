#include "text/size_text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora {

char16_t UserDecimalSeparator() {
#ifdef _WIN32
  wchar_t buf[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 1) return static_cast<char16_t>(buf[0]);
  return u'.';
#else
  const lconv* lc = std::localeconv();
  const std::u16string point = lc && lc->decimal_point ? Utf8ToU16(lc->decimal_point) : std::u16string();
  return point.empty() ? u'.' : point[0];
#endif
}

namespace {

struct SizeUnit {
  int64_t from;      // the first count shown in this unit
  int divisions;     // how many times the count is divided by 1024
  const char16_t* text;
};

// Largest first, so the first threshold at or below the count picks the unit.
constexpr SizeUnit kSizeUnits[] = {
    {int64_t{1} << 40, 4, u" TB"},
    {int64_t{1} << 30, 3, u" GB"},
    {int64_t{1} << 20, 2, u" MB"},
    {int64_t{1} << 10, 1, u" KB"},
};

constexpr int kMaxDigits = 37;
// Up to this many decimals the rounded value, scaled to an integer, fits in
// 64 bits for any count (below 2^63 bytes is below 2^23 TB).
constexpr int kExactDigits = 12;

// The text of units / 10^digits, where units is the value already rounded
// and scaled to a whole number.
std::u16string FixedText(long double units, int digits, char16_t separator) {
  if (digits <= kExactDigits) {
    std::u16string all = ToU16(static_cast<long long>(units));
    if (all.size() <= static_cast<size_t>(digits)) all.insert(0, digits + 1 - all.size(), u'0');
    std::u16string out = all.substr(0, all.size() - digits);
    if (digits > 0) out += separator + all.substr(all.size() - digits);
    return out;
  }
  // Beyond what an integer holds: let the C library spell the digits and
  // swap in our separator for whatever the C locale uses.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*Lf", digits, units / std::pow(10.0L, digits));
  const std::u16string text = Utf8ToU16(buf);
  size_t i = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  size_t j = i;
  while (j < text.size() && (text[j] < u'0' || text[j] > u'9')) ++j;
  return text.substr(0, i) + separator + text.substr(j);
}

}  // namespace

std::u16string FormatByteSize(int digits, int64_t bytes) {
  return FormatByteSize(digits, bytes, UserDecimalSeparator());
}

std::u16string FormatByteSize(int digits, int64_t bytes, char16_t decimalSeparator) {
  if (bytes < 1024) return ToU16(bytes) + u" Byte";
  if (digits < 0) digits = 0;
  if (digits > kMaxDigits) digits = kMaxDigits;
  for (const SizeUnit& unit : kSizeUnits) {
    if (bytes < unit.from) continue;
    long double value = static_cast<long double>(bytes);
    for (int k = 0; k < unit.divisions; ++k) value /= 1024;
    // Halves away from zero (the count is at least 1024 here, so the value is
    // positive). Multiplying by the exact power of ten, rather than dividing
    // by the inexact 10^-digits, keeps a half such as 1.25 a true half.
    const long double units = std::trunc(value * std::pow(10.0L, digits) + 0.5L);
    return FixedText(units, digits, decimalSeparator) + unit.text;
  }
  return {};  // not reached: every count of 1024 or more has a unit
}

std::u16string FormatDuration(int64_t milliseconds) {
  const int64_t ms = milliseconds % 1000;
  // Seconds kept in 64 bits: a 32-bit count would wrap after 68 years.
  int64_t rest = milliseconds / 1000;
  int64_t values[5];
  values[0] = rest / 86400;
  rest %= 86400;
  values[1] = rest / 3600;
  rest %= 3600;
  values[2] = rest / 60;
  values[3] = rest % 60;
  values[4] = ms;
  static const char16_t* const kUnits[5] = {u" 天", u" 小时", u" 分", u" 秒", u" 毫秒"};
  std::u16string out;
  for (int i = 0; i < 5; ++i) {
    if (values[i] == 0) continue;
    if (!out.empty()) out += u' ';
    out += ToU16(values[i]) + kUnits[i];
  }
  return out;
}

}  // namespace pelmora
