// The short version text of the title and the About box.
#pragma once
#include <string>

namespace pelmora {

// "1.0.0.0" from the file's version resource, or empty text.
std::wstring GetFileVersionText(const std::wstring& path);
// Major and minor of the file's version ("2.15" for 2.15.3.7), or "1.0"
// when it has no readable version.
std::wstring GetVersionTextOf(const std::wstring& path);
// The same for the running program.
std::wstring GetAppVersionText();

}  // namespace pelmora
