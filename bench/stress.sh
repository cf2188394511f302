#!/usr/bin/env bash
# Stress benchmark: GLYPHRAY against the floor of its own output.
#
# Usage: bench/stress.sh [options]
#
#   -b DIR    build directory for glyphray, floor and make_font, brought up
#             to date first and configured (Release, GLYPHRAY_BENCH=ON) when
#             new (default: build-perf in the source tree)
#   -g FILE   the glyphray binary to measure instead of the one in the build
#             directory (for comparing builds; floor and make_font still come
#             from there)
#   -d DIR    where the scratch directory goes; fonts and all outputs are
#             written there, so it decides the file system that is measured
#             (default: $TMPDIR or /tmp)
#   -n N      timed runs per font and mode, GLYPHRAY and floor alternating
#             (default: 5)
#   -f LIST   fonts, blank-separated PATTERN:SIZE with PATTERN lit, checker or
#             random and SIZE 8x8, 255x8 or 16x170 (default: all nine)
#   -m LIST   modes, blank-separated digits 0 to 3 (default: "0 1 2 3")
#   -s        also count the write calls of one run per mode under strace
#   -S FONT   the font for -s (default: checker:8x8)
#   -k        keep the scratch directory
#   -h        this text
#
# Every font has 256 glyphs: 8x8 (8 bytes a glyph), 255x8 with 255 bytes a
# glyph (rows of 32 bytes) and 16x170 with 255 bytes a glyph (rows of 2
# bytes); all pixels lit, a checkerboard, or random bytes. GLYPHRAY runs
# with its standard input redirected from a file of 300 bytes that are not
# ESC, so every character is converted, and its console thrown away.
#
# The floor of a run is "floor write": the same .dat and .deb bytes,
# read into memory beforehand, written to new files on the same file system
# with 512-byte write calls. Both are timed from outside as whole processes
# (fork to reaping); the floor's reading of its input is taken off its time.
# The table shows the medians of the wall times, the median of the ratios
# of the runs taken in pairs (a GLYPHRAY run and the floor run right after
# it, which share the machine's state of the moment), the same for the CPU
# times (user + system), and GLYPHRAY's largest peak resident set over the
# runs.
#
# Targets, on the wall-time ratio, for the all-lit 255x8 font: boxes
# (mode 3) at most 1.15 x the floor, every other mode at most 1.3 x; and a
# peak resident set of at most 4096 kB for every font. The other fonts show
# their ratios against the same 1.3 as an aim ("above" where they exceed
# it). The exit status is 1 when a target is missed or a run goes wrong,
# else 0.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build=$root/build-perf
scratchParent=${TMPDIR:-/tmp}
runs=5
fonts="lit:8x8 checker:8x8 random:8x8 lit:255x8 checker:255x8 random:255x8 lit:16x170 checker:16x170 random:16x170"
modes="0 1 2 3"
straceCheck=0
straceFont=checker:8x8
keep=0
glyphray=

while getopts "b:g:d:n:f:m:sS:kh" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" 2>/dev/null && pwd || echo "$OPTARG") ;;
    g) glyphray=$(realpath "$OPTARG") ;;
    d) scratchParent=$OPTARG ;;
    n) runs=$OPTARG ;;
    f) fonts=$OPTARG ;;
    m) modes=$OPTARG ;;
    s) straceCheck=1 ;;
    S) straceFont=$OPTARG ;;
    k) keep=1 ;;
    h) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done

floor=$build/floor
makeFont=$build/make_font
configureBench "$root" "$build"
if [[ -z $glyphray ]]; then
  cmake --build "$build" --target glyphray floor make_font >/dev/null
  glyphray=$build/glyphray
else
  cmake --build "$build" --target floor make_font >/dev/null
fi

makeScratch "$scratchParent" glyphray-stress
mkdir -p "$scratch/run" "$scratch/floor"
head -c 300 /dev/zero | tr '\0' 'x' >"$scratch/keys"

# PATTERN:SIZE -> the font's file base name, e.g. checker:255x8 -> CHECKER255X8.
fontName() { local fontArg=$1; local name=${fontArg%%:*}${fontArg#*:}; echo "${name^^}"; }

# Makes the font PATTERN:SIZE in the run directory (once).
makeFontFile() {
  local fontArg=$1 pattern=${1%%:*} size=${1#*:} x y bpc
  case $size in
    8x8) x=8 y=8 bpc=8 ;;
    255x8) x=255 y=8 bpc=255 ;;
    16x170) x=16 y=170 bpc=255 ;;
    *) echo "unknown size: $size" >&2; exit 2 ;;
  esac
  local file
  file=$scratch/run/$(fontName "$fontArg").FNT
  [[ -f $file ]] || "$makeFont" "$pattern" "$x" "$y" "$bpc" "$file"
}

failed=0

# One GLYPHRAY run of FONT-NAME in MODE, measured; prints the measure line.
runGlyphray() {
  local name=$1 mode=$2
  rm -f "$scratch/run/$name.dat" "$scratch/run/$name.deb"
  "$floor" measure --chdir "$scratch/run" --stdin "$scratch/keys" --stdout /dev/null \
    -- "$glyphray" "-$mode" "$name"
}

# One floor run writing the outputs of the last GLYPHRAY run again; prints
# the measure line.
runFloor() {
  local name=$1
  rm -f "$scratch/floor/$name.dat" "$scratch/floor/$name.deb"
  "$floor" measure --stdout /dev/null --prep-fd -- \
    "$floor" write --prep-fd 3 "$scratch/floor" "$scratch/run/$name.dat" "$scratch/run/$name.deb"
}

printf '%-15s %-4s %7s %10s %9s %6s %10s %9s %6s %6s %8s  %s\n' \
  font mode "out MB" "glyphray" floor ratio "cpu glyph" "cpu floor" ratio target "peak kB" verdict
printf '%-15s %-4s %7s %10s %9s %6s %10s %9s %6s %6s %8s\n' "" "" "" ms ms "" ms ms "" "" ""
for fontArg in $fonts; do
  makeFontFile "$fontArg"
  name=$(fontName "$fontArg")
  for mode in $modes; do
    gTimes=() fTimes=() gCpus=() fCpus=() ratios=() cpuRatios=() peak=0
    for ((i = 0; i < runs; i++)); do
      g=$(runGlyphray "$name" "$mode")
      if [[ $(field status "$g") != 0 ]]; then
        echo "glyphray -$mode $name ended with status $(field status "$g")" >&2
        failed=1
        continue 2
      fi
      gTimes+=("$(field net_ns "$g")")
      gCpus+=("$(field net_cpu_ns "$g")")
      rss=$(field maxrss_kb "$g")
      ((rss > peak)) && peak=$rss
      f=$(runFloor "$name")
      fTimes+=("$(field net_ns "$f")")
      fCpus+=("$(field net_cpu_ns "$f")")
      ratios+=("$(awk -v g="${gTimes[-1]}" -v f="${fTimes[-1]}" 'BEGIN { print g / f }')")
      cpuRatios+=("$(awk -v g="${gCpus[-1]}" -v f="${fCpus[-1]}" 'BEGIN { print (f > 0 ? g / f : 0) }')")
      if ((i == 0)); then
        for ext in dat deb; do
          if ! cmp -s "$scratch/run/$name.$ext" "$scratch/floor/$name.$ext"; then
            echo "floor output differs for $name.$ext" >&2
            failed=1
          fi
        done
      fi
      rm -f "$scratch/floor/$name.dat" "$scratch/floor/$name.deb"
    done
    bytes=$(($(stat -c %s "$scratch/run/$name.dat") + $(stat -c %s "$scratch/run/$name.deb")))
    rm -f "$scratch/run/$name.dat" "$scratch/run/$name.deb"
    gMed=$(median "${gTimes[@]}")
    fMed=$(median "${fTimes[@]}")
    gCpu=$(median "${gCpus[@]}")
    fCpu=$(median "${fCpus[@]}")
    ratio=$(median "${ratios[@]}")
    cpuRatio=$(median "${cpuRatios[@]}")
    target=1.30
    [[ $mode == 3 && $fontArg == lit:255x8 ]] && target=1.15
    targeted=0
    [[ $fontArg == lit:255x8 ]] && targeted=1
    read -r mb gMs fMs ratio gCpuMs fCpuMs cpuRatio verdict < <(awk -v b="$bytes" -v g="$gMed" \
      -v f="$fMed" -v gc="$gCpu" -v fc="$fCpu" -v r="$ratio" -v cr="$cpuRatio" -v t="$target" \
      -v p="$peak" -v targeted="$targeted" 'BEGIN {
        v = (p > 4096 || (r > t && targeted)) ? "MISSED" : (r > t ? "above" : "ok")
        printf "%.1f %.1f %.1f %.2f %.1f %.1f %.2f %s\n", b / 1048576, g / 1e6, f / 1e6, r,
          gc / 1e6, fc / 1e6, cr, v }')
    if [[ $verdict == MISSED ]]; then failed=1; fi
    printf '%-15s -%-3s %7s %10s %9s %6s %10s %9s %6s %6s %8s  %s\n' "$fontArg" "$mode" "$mb" \
      "$gMs" "$fMs" "$ratio" "$gCpuMs" "$fCpuMs" "$cpuRatio" "$target" "$peak" "$verdict"
  done
done

# The write calls of one run per mode: one per 512 bytes of each output file
# plus the last partial block, and none at line ends.
if ((straceCheck)); then
  command -v strace >/dev/null || { echo "strace not found" >&2; exit 2; }
  makeFontFile "$straceFont"
  name=$(fontName "$straceFont")
  echo
  echo "System calls, $straceFont:"
  for mode in $modes; do
    log=$scratch/strace.$mode
    rm -f "$scratch/run/$name.dat" "$scratch/run/$name.deb"
    (cd "$scratch/run" && strace -f -qq -o "$log" -e trace=open,openat,creat,read,write,close \
      "$glyphray" "-$mode" "$name" <"$scratch/keys" >/dev/null)
    for ext in dat deb; do
      size=$(stat -c %s "$scratch/run/$name.$ext")
      awk -v want="$name.$ext" -v size="$size" -v mode="$mode" '
        { sub(/^[0-9]+ +/, "") }
        /^(open|openat|creat)\(/ && / = [0-9]+$/ {
          path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
          fd = $0; sub(/.* = /, "", fd); name[fd] = path; next
        }
        /^close\(/ { fd = substr($0, 7); sub(/\).*/, "", fd); delete name[fd]; next }
        /^write\(/ {
          fd = substr($0, 7); sub(/,.*/, "", fd)
          if (!(fd in name) || name[fd] != want) next
          n = $0; sub(/.*, /, "", n); sub(/\).*/, "", n)
          calls++; bytes += n
          if (other) bad = 1  # only the last block may be partial
          if (n == 512) full++; else { other++; last = n }
        }
        END {
          expect = int((size + 511) / 512)
          ok = (calls == expect && bytes == size && !bad) ? "ok" : "UNEXPECTED"
          printf "  -%s %-18s %8d bytes: %6d writes (%d x 512", mode, want, size, calls, full
          if (other) printf " + 1 x %d", last
          printf "), expected %d: %s\n", expect, ok
          if (ok != "ok") exit 1
        }' "$log" || failed=1
    done
    awk -v mode="$mode" '
      { sub(/^[0-9]+ +/, "") }
      /^write\(1,/ { out++ }
      /^read\(0,/ { inp++ }
      END { printf "  -%s console: %d write calls; standard input: %d read calls\n", mode, out, inp }' "$log"
    rm -f "$scratch/run/$name.dat" "$scratch/run/$name.deb"
  done
  echo "  All system calls, -3 $straceFont:"
  (cd "$scratch/run" && strace -f -c -o "$scratch/strace.count" "$glyphray" -3 "$name" \
    <"$scratch/keys" >/dev/null)
  sed 's/^/    /' "$scratch/strace.count"
fi

exit "$failed"
