#!/usr/bin/env bash
# Runs the built Pelmora.exe under Wine.
#   run-gui.sh path/to/Pelmora.exe
# With a DISPLAY it just starts the program. Without one it starts a private
# Xvfb, takes a screenshot of the main window, one of the About box, one of
# the window filled for a job over several of the test documents and one of
# that job's report (out/screenshots/*-<dpi>dpi.png, the dpi being the
# prefix's LogPixels), with the pointer moved off the windows first,
# prints their paths and closes the program. It builds nothing: the helper
# that finds the windows (pelmora_shot.exe) comes from the same build tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" = --shoot ]; then
  exe=$2
  source "$root/scripts/wine-env.sh"
  helper=$(cd "$(dirname "$exe")/.." && pwd)/tests/windows/pelmora_shot.exe
  out=$root/out/screenshots
  mkdir -p "$out"
  dpi=$("$WINELOADER" reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | tr -d '\r' |
        awk '/LogPixels/ { print $3 }' || true)
  dpi=$(( ${dpi:-96} ))
  "$WINESERVER" -p 2>/dev/null || true  # keep it up between the helper runs
  "$WINELOADER" "$exe" >/dev/null 2>&1 &
  program=$!
  finish() { kill "$program" 2>/dev/null || true; }
  trap finish EXIT
  shoot() {  # name, "x y w h" of the window on the screen, and its title
    local name=$1 x=$2 y=$3 w=$4 h=$5 title=$6 file=$out/$1-${dpi}dpi.png
    sleep 1
    # A window lying wholly inside another shows black in a shot of the
    # root window, so each is taken from its own X window when it has one.
    local id
    id=$(xwininfo -name "$title" 2>/dev/null | awk '/Window id:/ { print $4 }' || true)
    if [ -n "$id" ]; then
      xwd -silent -id "$id" | convert xwd:- "png:$file"
    else
      xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "png:$file"
    fi
    echo "$file"
  }
  if [ ! -f "$helper" ]; then
    echo "run-gui.sh: $helper is missing; build the tests of this tree first" >&2
    exit 1
  fi
  read -r x y w h < <("$WINELOADER" "$helper" main | tr -d '\r')
  shoot main-window "$x" "$y" "$w" "$h" "Pelmora 1.0"
  read -r x y w h < <("$WINELOADER" "$helper" about | tr -d '\r')
  shoot about-box "$x" "$y" "$w" "$h" "关于"
  # A job over three of the test documents and one that is not there, into
  # a scratch folder: the filled window and the report that lists the missing one.
  docs=$("$WINELOADER" winepath -w "$root/tests/fixtures/documents" 2>/dev/null | tr -d '\r')
  scratch=$(mktemp -d)
  target=$("$WINELOADER" winepath -w "$scratch" 2>/dev/null | tr -d '\r')
  "$WINELOADER" "$helper" close-about >/dev/null 2>&1 || true
  read -r x y w h < <("$WINELOADER" "$helper" fill "$target" "$docs\\pictures.doc" "$docs\\pictures.ppt" \
                       "$docs\\pictures.odt" "$docs\\missing.docx" | tr -d '\r')
  shoot several-documents "$x" "$y" "$w" "$h" "Pelmora 1.0"
  read -r x y w h < <("$WINELOADER" "$helper" run | tr -d '\r')
  shoot several-documents-report "$x" "$y" "$w" "$h" "提取完毕"
  "$WINELOADER" "$helper" answer >/dev/null || true
  rm -rf "$scratch"
  "$WINELOADER" "$helper" close >/dev/null
  wait "$program" 2>/dev/null || true
  trap - EXIT
  exit 0
fi

exe=$(cd "$(dirname "${1:?usage: run-gui.sh path/to/Pelmora.exe}")" && pwd)/$(basename "$1")
[ -f "$exe" ] || { echo "run-gui.sh: no such file: $exe" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
  source "$root/scripts/wine-env.sh"
  exec "$WINELOADER" "$exe"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" --shoot "$exe"
