/*
 * Opens targets through g_open, which is never null because SetShellOpenFunction replaces nullptr
 * with SystemShellOpen. With no verb given, the shell applies the target's default one.
 */
#include "shell_open.h"

#include <shellapi.h>

namespace pelmora {
namespace {

void SystemShellOpen(HWND owner, const std::wstring& target, int showCommand) {
  ShellExecuteW(owner, nullptr, target.c_str(), nullptr, nullptr, showCommand);
}

ShellOpenFunction g_open = SystemShellOpen;

}  // namespace

ShellOpenFunction SetShellOpenFunction(ShellOpenFunction f) {
  ShellOpenFunction old = g_open;
  g_open = f ? f : SystemShellOpen;
  return old;
}

void ShellOpen(HWND owner, const std::wstring& target, int showCommand) { g_open(owner, target, showCommand); }

}  // namespace pelmora
