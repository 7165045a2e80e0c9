#!/usr/bin/env bash
# Speed and memory of pelmora-cli against unzip, bsdtar and 7z on the same
# documents in the same run. Not part of the tests.
#   bench/run.sh [RUNS]     (default 3 runs per tool and document; the median counts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-3}
bash scripts/setup.sh >&2
bash scripts/build.sh native pelmora-cli make_bench_docs >/dev/null
source scripts/wine-env.sh
if [ "$PELMORA_WIN_TRIPLE" = i686-w64-mingw32 ]; then bash scripts/build.sh win32 pelmora-cli >/dev/null
else bash scripts/build.sh win64 pelmora-cli >/dev/null; fi

work=$root/build/bench
docs=$work/docs
mkdir -p "$docs"
for kind in slides many video; do
  case $kind in slides) f=slides.pptx ;; many) f=many.docx ;; video) f=video.pptx ;; esac
  [ -f "$docs/$f" ] || { echo "generating $f" >&2; build/native/bench/make_bench_docs $kind "$docs/$f"; }
done

cli=$root/build/native/cli/pelmora-cli
wcli=$PELMORA_WIN_BUILD/cli/pelmora-cli.exe
"$WINESERVER" -p || true  # already running is fine
"$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 || true

# tool name -> command extracting the media folder $2 of document $1 flat into $3
run_tool() {
  local tool=$1 doc=$2 media=$3 out=$4
  case $tool in
    pelmora)      "$cli" -o "$out" "$doc" >/dev/null ;;
    pelmora-wine) "$WINELOADER" "$wcli" -o "$(winepath_w "$out")" "$(winepath_w "$doc")" >/dev/null ;;
    unzip)        unzip -qq -o -j "$doc" "$media/*" -d "$out" ;;
    bsdtar)       mkdir -p "$out" && bsdtar -xf "$doc" -C "$out" --strip-components "$(tr -cd / <<<"$media" | wc -c | awk '{print $1+1}')" "$media" ;;
    7z)           7z e -y -bd -bso0 -bsp0 "$doc" "-o$out" "$media/*" >/dev/null ;;
  esac
}
winepath_w() { echo "Z:${1//\//\\}"; }

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-12s %-14s %9s %10s %10s\n' document tool median_s vs_fastest peak_MB
for f in slides.pptx many.docx video.pptx; do
  case $f in *.pptx) media=ppt/media ;; *.docx) media=word/media ;; esac
  declare -A T=() M=()
  for tool in pelmora unzip bsdtar 7z pelmora-wine; do
    times=(); mem=0
    for ((r = 0; r < runs; r++)); do
      out=$work/out-$tool; rm -rf "$out"; mkdir -p "$out"
      sync
      /usr/bin/time -f "%e %M" -o "$work/time.txt" bash -c "$(declare -f run_tool winepath_w); cli='$cli' wcli='$wcli' WINELOADER='$WINELOADER' run_tool $tool '$docs/$f' $media '$out'"
      read -r t m < "$work/time.txt"
      times+=("$t"); [ "$m" -gt "$mem" ] && mem=$m
    done
    T[$tool]=$(printf '%s\n' "${times[@]}" | median)
    M[$tool]=$mem
    # Every tool must have written exactly what pelmora wrote.
    if [ "$tool" = pelmora ]; then
      rm -rf "$work/ref"; mv "$out" "$work/ref"
    elif ! diff -rq "$work/ref" "$out" >/dev/null; then
      echo "bench: $tool and pelmora wrote different files for $f" >&2; exit 1
    fi
  done
  fastest=$(printf '%s\n' "${T[unzip]}" "${T[bsdtar]}" "${T[7z]}" | sort -g | head -1)
  for tool in pelmora unzip bsdtar 7z; do
    printf '%-12s %-14s %9.2f %10.2f %10.1f\n' "$f" "$tool" "${T[$tool]}" "$(awk -v a="${T[$tool]}" -v b="$fastest" 'BEGIN{print (b>0)?a/b:0}')" "$(awk -v k="${M[$tool]}" 'BEGIN{print k/1024}')"
  done
  printf '%-12s %-14s %9.2f %10s %10.1f   (Wine/native %.2f)\n' "$f" pelmora-wine "${T[pelmora-wine]}" - "$(awk -v k="${M[pelmora-wine]}" 'BEGIN{print k/1024}')" "$(awk -v a="${T[pelmora-wine]}" -v b="${T[pelmora]}" 'BEGIN{print (b>0)?a/b:0}')"
  rm -rf "$work"/out-* "$work/ref"
done
# The older format against the newer on the same 200 MB of pictures: the
# .ppt path (libolecf, the picture store's walk) may take at most 1.5 times
# the .pptx path.
bash scripts/build.sh native make_ppt_twin >/dev/null
[ -f "$docs/twin.ppt" ] || build/native/bench/make_ppt_twin "$docs/twin.pptx" "$docs/twin.ppt"
declare -A P=()
for f in twin.pptx twin.ppt; do
  times=()
  for ((r = 0; r < runs; r++)); do
    out=$work/out-$f; rm -rf "$out"
    sync
    /usr/bin/time -f "%e" -o "$work/time.txt" "$cli" -o "$out" "$docs/$f" >/dev/null
    times+=("$(cat "$work/time.txt")")
  done
  P[$f]=$(printf '%s\n' "${times[@]}" | median)
done
if ! diff -rq "$work/out-twin.pptx" "$work/out-twin.ppt" >/dev/null; then
  echo "bench: the .ppt and .pptx twins gave different files" >&2; exit 1
fi
printf '%-12s %-14s %9.2f   (.ppt/.pptx %.2f)\n' twin.pptx pelmora "${P[twin.pptx]}" 1
printf '%-12s %-14s %9.2f   (.ppt/.pptx %.2f)\n' twin.ppt pelmora "${P[twin.ppt]}" \
  "$(awk -v a="${P[twin.ppt]}" -v b="${P[twin.pptx]}" 'BEGIN{print (b>0)?a/b:0}')"
rm -rf "$work"/out-twin.*
"$WINESERVER" -k || true
