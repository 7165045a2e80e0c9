// A UTF-16 path as the system calls of this file-system layer take it: a
// wide string on Windows (already in its system form), a std::filesystem
// path from UTF-8 elsewhere.
#pragma once
#include <string>

#ifdef _WIN32
namespace pelmora {
inline const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
}  // namespace pelmora
#else
#include <filesystem>

#include "text/text.h"

namespace pelmora {
inline std::filesystem::path NativePath(const std::u16string& s) { return std::filesystem::path(U16ToUtf8(s)); }
inline std::u16string FromNative(const std::filesystem::path& p) { return Utf8ToU16(p.string()); }
}  // namespace pelmora
#endif
