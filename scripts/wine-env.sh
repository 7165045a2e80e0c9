# Sourced: the environment for running the Windows build under Wine.
# PELMORA_WIN_TRIPLE picks the build (default: the one this host can run).
_pelmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Some hosts cannot execute 32-bit code at all (Wine's 32-bit loader fails
# with "Exec format error"); there the tests run the 64-bit build.
pelmora_can_run_win32() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
if [ -z "${PELMORA_WIN_TRIPLE:-}" ]; then
  if pelmora_can_run_win32; then PELMORA_WIN_TRIPLE=i686-w64-mingw32; else PELMORA_WIN_TRIPLE=x86_64-w64-mingw32; fi
fi
export PELMORA_WIN_TRIPLE
if [ "$PELMORA_WIN_TRIPLE" = i686-w64-mingw32 ]; then
  export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine PELMORA_WIN_BUILD=$_pelmora_root/build/win32
else
  export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 PELMORA_WIN_BUILD=$_pelmora_root/build/win64
fi
export WINEPREFIX=$_pelmora_root/build/wine/$WINEARCH
export WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8
unset LC_ALL
pelmora_wine() { "$WINELOADER" "$@"; }
