// The target stored in a shell shortcut (.lnk), as stored.
#pragma once
#include <string>

namespace pelmora {

// The raw target: not resolved, no search for a moved target, environment
// variables left as they are. Empty when the shortcut cannot be read or
// holds no path. Needs COM on the calling thread.
std::wstring GetShortcutTarget(const std::wstring& shortcutPath);

}  // namespace pelmora
