// The engine speaks char16_t, Win32 speaks wchar_t; on Windows both are
// UTF-16 code units, so the conversion is a plain copy at the boundary.
#pragma once
#include <string>

namespace pelmora {

inline std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace pelmora
