#include "text/text.h"

#include <string>

namespace pelmora {

char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

namespace {

// The set is lowered once, not for every character tested.
class CharSet {
 public:
  CharSet(const std::u16string& chars, bool ignoreCase) : chars_(chars), ignoreCase_(ignoreCase) {
    if (ignoreCase_)
      for (char16_t& c : chars_) c = AsciiLower(c);
  }
  bool Has(char16_t c) const {
    return chars_.find(ignoreCase_ ? AsciiLower(c) : c) != std::u16string::npos;
  }

 private:
  std::u16string chars_;
  bool ignoreCase_;
};

}  // namespace

std::u16string TrimChars(const std::u16string& s, const std::u16string& chars, bool ignoreCase) {
  if (s.empty()) return s;
  const CharSet set(chars, ignoreCase);
  if (!set.Has(s.front()) && !set.Has(s.back())) return s;
  size_t i = 0;
  while (i < s.size() && set.Has(s[i])) ++i;
  if (i == s.size()) return {};
  size_t j = s.size() - 1;
  while (set.Has(s[j])) --j;
  return s.substr(i, j - i + 1);
}

std::u16string TrimRightChars(const std::u16string& s, const std::u16string& chars, bool ignoreCase) {
  if (s.empty()) return s;
  const CharSet set(chars, ignoreCase);
  size_t end = s.size();
  while (end > 0 && set.Has(s[end - 1])) --end;
  return s.substr(0, end);
}

std::u16string TrimControlAndBlank(const std::u16string& s) {
  size_t i = 0, end = s.size();
  while (i < end && s[i] <= u' ') ++i;
  while (end > i && s[end - 1] <= u' ') --end;
  return s.substr(i, end - i);
}

bool EqualsNoCaseAscii(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool EndsWithNoCaseAscii(const std::u16string& s, const std::u16string& suffix) {
  return s.size() >= suffix.size() && EqualsNoCaseAscii(s.substr(s.size() - suffix.size()), suffix);
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Decodes by the Unicode recommendation for ill-formed input: every maximal
// subpart of a broken sequence becomes one U+FFFD, so the same bytes give the
// same text on Windows and on Linux.
std::u16string Utf8ToU16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int len;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2; cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3; cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;         // overlong
      if (b0 == 0xED) hi = 0x9F;         // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4; cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;         // overlong
      if (b0 == 0xF4) hi = 0x8F;         // above U+10FFFF
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < static_cast<size_t>(len); ++k) {
      if (i + k >= n) break;
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k == static_cast<size_t>(len)) {
      AppendUtf16(out, cp);
    } else {
      out += static_cast<char16_t>(kReplacement);
    }
    i += k;
  }
  return out;
}

std::string U16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, kReplacement);  // a lone half of a pair
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string ToU16(long long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace pelmora
