// Opening a folder or a web page with the shell, replaceable for tests so
// that they can see what would open without starting another program.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

using ShellOpenFunction = void (*)(HWND owner, const std::wstring& target, int showCommand);
ShellOpenFunction SetShellOpenFunction(ShellOpenFunction f);  // nullptr: ShellExecuteW again

// ShellExecuteW(owner, no verb, target, no parameters, no folder, showCommand);
// the result is not looked at.
void ShellOpen(HWND owner, const std::wstring& target, int showCommand);

}  // namespace pelmora
