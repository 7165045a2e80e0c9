#include "version_text.h"

#include <windows.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace pelmora {
namespace {

bool Exists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Capture(const std::wstring& subject, PCRE2_SIZE* ovector, int group) {
  return subject.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
}

}  // namespace

std::wstring GetFileVersionText(const std::wstring& path) {
  if (!Exists(path) && !Exists(L"\\\\?\\" + path)) return {};
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info || len < sizeof *info)
    return {};
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::wstring GetVersionTextOf(const std::wstring& path) {
  std::wstring result = L"1.0";
  std::wstring version = GetFileVersionText(path);
  static const char16_t kPattern[] = u"^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$";
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, PCRE2_CASELESS,
                                 &error, &offset, nullptr);
  if (!re) return result;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  if (md && pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(version.c_str()), version.size(), 0, 0, md, nullptr) > 0) {
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    result = Capture(version, ov, 1) + L"." + Capture(version, ov, 2);
  }
  pcre2_match_data_free(md);
  pcre2_code_free(re);
  return result;
}

std::wstring GetAppVersionText() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return L"1.0";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return GetVersionTextOf(path);
}

}  // namespace pelmora
