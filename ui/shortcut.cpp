#include "shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <wrl/client.h>

namespace pelmora {
namespace {

// The longest path the system knows, with its terminating null.
constexpr size_t kLongestPath = 32768;

}  // namespace

std::wstring GetShortcutTarget(const std::wstring& shortcutPath) {
  Microsoft::WRL::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &link))) return {};
  Microsoft::WRL::ComPtr<IPersistFile> file;
  if (FAILED(link.As(&file))) return {};
  if (FAILED(file->Load(shortcutPath.c_str(), STGM_READ))) return {};
  // GetPath cannot tell how long the target is: a text that fills the whole
  // buffer may have been cut, so ask again with more room rather than hand
  // on a shortened path that would name something else.
  for (size_t capacity = MAX_PATH;; capacity *= 2) {
    std::wstring buffer(capacity, L'\0');
    WIN32_FIND_DATAW unused{};
    HRESULT hr = link->GetPath(&buffer[0], static_cast<int>(capacity), &unused, SLGP_RAWPATH);
    bool tooSmall = hr == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) || hr == E_NOT_SUFFICIENT_BUFFER;
    if (FAILED(hr) && !tooSmall) return {};
    size_t length = buffer.find(L'\0');
    if (length == std::wstring::npos) length = capacity;
    bool full = tooSmall || length + 1 >= capacity;
    if (!full) {
      buffer.resize(length);
      return buffer;
    }
    if (capacity >= kLongestPath) return {};  // never a cut path
  }
}

}  // namespace pelmora
