// Text helpers. Texts are UTF-16, one code unit one character; conversions
// happen only at the edges (command line, file system on Linux).
#pragma once
#include <string>

namespace pelmora {

std::u16string TrimChars(const std::u16string& s, const std::u16string& chars, bool ignoreCase = false);
std::u16string TrimRightChars(const std::u16string& s, const std::u16string& chars, bool ignoreCase = false);

// Removes every character up to U+0020 from both ends.
std::u16string TrimControlAndBlank(const std::u16string& s);

char16_t AsciiLower(char16_t c);
bool EqualsNoCaseAscii(const std::u16string& a, const std::u16string& b);
bool EndsWithNoCaseAscii(const std::u16string& s, const std::u16string& suffix);

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD; never throws.
std::u16string Utf8ToU16(const std::string& s);
std::string U16ToUtf8(const std::u16string& s);
std::u16string ToU16(long long n);

}  // namespace pelmora
