// What every Windows test program needs to start another program: the
// folder it was started from, and arguments quoted for the command line.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora_test {

// The folder of the running program, with a trailing backslash.
inline std::wstring TestProgramFolder() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring path(exe, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Quoted so that CommandLineToArgvW and the C run-time read it back
// unchanged: backslashes double only before a quote.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace pelmora_test
