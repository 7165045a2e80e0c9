#!/usr/bin/env bash
# Creates the private Wine prefix the Windows tests run in (Chinese locale,
# fonts mapped to an installed CJK font, a virtual desktop so hidden windows
# cost nothing). Reused when present.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
stamp=$WINEPREFIX/.pelmora-v1
[ -f "$stamp" ] && exit 0
rm -rf "$WINEPREFIX"; mkdir -p "$WINEPREFIX"
"$WINELOADER" wineboot -i >/dev/null 2>&1 || true
"$WINESERVER" -w
reg() { "$WINELOADER" reg add "$@" /f >/dev/null 2>&1; }
for face in "Segoe UI" "微软雅黑" "Microsoft YaHei" "SimSun" "宋体" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei"
done
reg 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x800
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
"$WINESERVER" -w
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
touch "$stamp"
