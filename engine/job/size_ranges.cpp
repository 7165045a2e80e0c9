#include "job/size_ranges.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "text/text.h"

namespace pelmora {

namespace {

// One item, matched whole: number, then a dash with an optional second
// number, or a plus. Dashes and pluses may be ASCII or full-width; digits
// only ASCII. Code units are matched one by one (no UTF mode), so a lone
// surrogate in the text is just another character that does not match.
constexpr char16_t kItemPattern[] =
    u"\\A([0-9]+(?:\\.[0-9]+)?)(?:([-\\x{FF0D}])([0-9]+(?:\\.[0-9]+)?)?|([+\\x{FF0B}]))\\z";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* ItemRegex() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, CodeDeleter>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kItemPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
  }();
  return code.get();
}

// Numbers of the grammar always use "." whatever the locale. A number too
// large for a double reads as infinity, one too small as zero: both stay
// comparable, so such an item just holds nothing (or only zero).
double ParseNumber(const std::u16string& digits) {
  const std::string ascii(digits.begin(), digits.end());  // the grammar allows ASCII only
  double value = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool nonZeroWhole = ascii.find_first_of("123456789") < ascii.find('.');
    return nonZeroWhole ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

struct Range {
  double lo;
  double hi;
};

// The range an item stands for, or false when it is malformed.
bool ParseItem(const std::u16string& item, Range& range) {
  const pcre2_code* re = ItemRegex();
  if (!re) return false;
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(re, nullptr));
  if (!md) return false;
  const int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(item.data()), item.size(), 0, 0, md.get(), nullptr);
  if (rc < 0) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  auto group = [&](int i) -> std::u16string {
    if (i >= rc || ov[2 * i] == PCRE2_UNSET) return {};
    return item.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
  };
  const double a = ParseNumber(group(1));
  if (!group(4).empty()) {  // a+
    range = {a, 9223372036854775808.0};
  } else if (!group(3).empty()) {  // a-b
    const double b = ParseNumber(group(3));
    range = b < a ? Range{b, a} : Range{a, b};
  } else {  // a-
    range = {0.0, a};
  }
  return true;
}

std::vector<std::u16string> SplitItems(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'，') c = u',';
  std::vector<std::u16string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(u',', start);
    items.push_back(text.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace

std::u16string NormalizeSizeRanges(const std::u16string& text) {
  std::u16string out;
  for (const std::u16string& raw : SplitItems(text)) {
    const std::u16string item = TrimControlAndBlank(raw);
    Range range;
    if (!ParseItem(item, range)) continue;
    if (!out.empty()) out += u',';
    out += item;
  }
  return out;
}

bool IsSizeInRanges(const std::u16string& normalizedList, double value) {
  for (const std::u16string& item : SplitItems(normalizedList)) {
    Range range;
    if (ParseItem(item, range) && range.lo <= value && value <= range.hi) return true;
  }
  return false;
}

double SizeInUnit(const std::u16string& unit, int64_t bytes) {
  int divisions = 0;
  if (unit == u"KB") divisions = 1;
  else if (unit == u"MB") divisions = 2;
  else if (unit == u"GB") divisions = 3;
  long double value = static_cast<long double>(bytes);
  for (int k = 0; k < divisions; ++k) value /= 1024;
  return static_cast<double>(value);
}

}  // namespace pelmora
