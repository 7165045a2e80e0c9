#!/usr/bin/env bash
# The batch case: a folder of 1,000 generated documents (5-50 pictures each,
# about 1.5 GB of media) extracted by pelmora-cli -j 2 and -j 1, each
# document into a folder of its own (--per-document), and by a shell loop
# that runs bsdtar or 7z e on one document after the other, as a user
# without Pelmora would. Every tool must write the same files. Not part of
# the tests.
#   bench/batch.sh [RUNS]   (default 3 runs per tool; the median counts)
# The documents stay in build/bench/batch for the next run unless
# PELMORA_BENCH_CLEAN=1 is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-3}
bash scripts/build.sh native pelmora-cli make_bench_docs >/dev/null

work=$root/build/bench
docs=$work/batch
if [ "$(find "$docs" -maxdepth 1 -name 'doc*.*x' 2>/dev/null | wc -l)" != 1000 ]; then
  echo "generating 1,000 documents in $docs" >&2
  rm -rf "$docs"; mkdir -p "$docs"
  build/native/bench/make_bench_docs batch "$docs"
fi
cli=$root/build/native/cli/pelmora-cli

# tool -> extracts every document of $docs into $1/<document name>/
run_tool() {
  local tool=$1 out=$2 f n m
  case $tool in
    pelmora-j2) "$cli" -j 2 --per-document -o "$out" "$docs" >/dev/null; return ;;
    pelmora-j1) "$cli" -j 1 --per-document -o "$out" "$docs" >/dev/null; return ;;
  esac
  for f in "$docs"/*; do
    n=${f##*/}; n=${n%.*}
    case $f in *.docx) m=word/media ;; *.pptx) m=ppt/media ;; *.xlsx) m=xl/media ;; esac
    mkdir -p "$out/$n"
    case $tool in
      bsdtar) bsdtar -xf "$f" -C "$out/$n" --strip-components 2 "$m" ;;
      7z)     7z e -y -bd -bso0 -bsp0 "$f" "-o$out/$n" "$m/*" >/dev/null ;;
    esac
  done
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
tools=(pelmora-j2 pelmora-j1 bsdtar 7z)
declare -A T=() M=()
for tool in "${tools[@]}"; do
  times=(); mem=0
  for ((r = 0; r < runs; r++)); do
    out=$work/out-$tool; rm -rf "$out"; mkdir -p "$out"
    sync
    /usr/bin/time -f "%e %M" -o "$work/time.txt" bash -c "$(declare -f run_tool); cli='$cli' docs='$docs' run_tool $tool '$out'"
    read -r t m < "$work/time.txt"
    times+=("$t"); [ "$m" -gt "$mem" ] && mem=$m
    echo "  $tool run $((r + 1)): ${t} s, load $(cut -d' ' -f1 /proc/loadavg)" >&2
  done
  T[$tool]=$(printf '%s\n' "${times[@]}" | median)
  M[$tool]=$mem
  if [ "$tool" = pelmora-j2 ]; then
    rm -rf "$work/ref"; mv "$out" "$work/ref"
  else
    if ! diff -rq "$work/ref" "$out" >/dev/null; then
      echo "bench: $tool and pelmora-cli -j 2 wrote different files" >&2; exit 1
    fi
    rm -rf "$out"
  fi
done
rm -rf "$work/ref"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

fastest=$(printf '%s\n' "${T[bsdtar]}" "${T[7z]}" | sort -g | head -1)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", (b>0)?a/b:0}'; }
printf '%-12s %9s %14s %10s %10s\n' tool median_s vs_fastest_peer vs_j1 peak_MB
for tool in "${tools[@]}"; do
  printf '%-12s %9.2f %14s %10s %10.1f\n' "$tool" "${T[$tool]}" "$(ratio "${T[$tool]}" "$fastest")" \
    "$(ratio "${T[$tool]}" "${T[pelmora-j1]}")" "$(awk -v k="${M[$tool]}" 'BEGIN{print k/1024}')"
done
[ "${PELMORA_BENCH_CLEAN:-0}" = 1 ] && rm -rf "$docs"
exit 0
