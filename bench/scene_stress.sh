#!/usr/bin/env bash
# Stress benchmark of glyphscene: the largest scene file glyphray can write,
# translated to a POV-Ray include, against copying the same file with cat.
#
# Usage: bench/scene_stress.sh [options]
#
#   -b DIR    build directory for glyphray, glyphscene, make_font and floor,
#             brought up to date first and configured (Release,
#             GLYPHRAY_BENCH=ON) when new (default: build-perf in the source
#             tree)
#   -d DIR    where the scratch directory goes; the scene file and every
#             output are written there (default: $TMPDIR or /tmp)
#   -n N      timed runs, glyphscene and cat alternating (default: 7)
#   -k        keep the scratch directory
#   -h        this text
#
# The scene file is glyphray's box-mode output for 256 all-lit glyphs of
# 255 x 8 pixels (about 235 MB). Each glyphscene run translates it to an
# .inc; each cat run copies it to a new file on the same file system (cat
# copies in the kernel where it can). Every output is removed before its
# run, so no run pays for deleting an earlier one. Both are timed from
# outside as whole processes by bench/floor's stopwatch, which also gives
# glyphscene's peak resident set. The table shows the median wall and CPU
# times, the median of the paired wall-time ratios (each glyphscene run
# against the cat run right after it) and the largest peak.
#
# Targets: a ratio of at most 2.0 and a peak resident set of at most
# 16384 kB. The exit status is 1 when one is missed or a run goes wrong.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build=$root/build-perf
scratchParent=${TMPDIR:-/tmp}
runs=7
keep=0

while getopts "b:d:n:kh" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" 2>/dev/null && pwd || echo "$OPTARG") ;;
    d) scratchParent=$OPTARG ;;
    n) runs=$OPTARG ;;
    k) keep=1 ;;
    h) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done

configureBench "$root" "$build"
cmake --build "$build" -j2 --target glyphray glyphscene make_font floor >/dev/null

makeScratch "$scratchParent" glyphscene-stress

"$build/make_font" lit 255 8 255 "$scratch/LIT.FNT"
head -c 300 /dev/zero | tr '\0' 'x' >"$scratch/keys"
(cd "$scratch" && "$build/glyphray" -3 lit <keys >/dev/null)
scene=$scratch/LIT.dat


failed=0
sTimes=() cTimes=() sCpus=() cCpus=() ratios=() peak=0
for ((i = 0; i < runs; i++)); do
  rm -f "$scratch/lit.inc"
  sync
  s=$("$build/floor" measure --chdir "$scratch" --stdout /dev/null -- \
    "$build/glyphscene" LIT.dat -o lit.inc)
  if [[ $(field status "$s") != 0 ]]; then
    echo "glyphscene ended with status $(field status "$s")" >&2
    exit 1
  fi
  rm -f "$scratch/copy.dat"
  sync
  c=$("$build/floor" measure --stdout "$scratch/copy.dat" -- cat "$scene")
  sTimes+=("$(field net_ns "$s")")
  sCpus+=("$(field net_cpu_ns "$s")")
  cTimes+=("$(field net_ns "$c")")
  cCpus+=("$(field net_cpu_ns "$c")")
  rss=$(field maxrss_kb "$s")
  ((rss > peak)) && peak=$rss
  ratios+=("$(awk -v s="${sTimes[-1]}" -v c="${cTimes[-1]}" 'BEGIN { print s / c }')")
done
cmp -s "$scene" "$scratch/copy.dat" || { echo "cat's copy differs" >&2; failed=1; }

inMb=$(stat -c %s "$scene")
outMb=$(stat -c %s "$scratch/lit.inc")
awk -v i="$inMb" -v o="$outMb" -v s="$(median "${sTimes[@]}")" -v c="$(median "${cTimes[@]}")" \
  -v sc="$(median "${sCpus[@]}")" -v cc="$(median "${cCpus[@]}")" -v r="$(median "${ratios[@]}")" \
  -v p="$peak" -v n="$runs" 'BEGIN {
    verdict = (r > 2.0 || p > 16384) ? "MISSED" : "ok"
    printf "scene %.0f MB -> include %.0f MB, %d runs each\n", i / 1e6, o / 1e6, n
    printf "%-10s %9s %9s\n", "", "wall ms", "cpu ms"
    printf "%-10s %9.1f %9.1f\n", "glyphscene", s / 1e6, sc / 1e6
    printf "%-10s %9.1f %9.1f\n", "cat", c / 1e6, cc / 1e6
    printf "ratio %.2f (target 2.0), peak %d kB (target 16384): %s\n", r, p, verdict
    exit verdict == "MISSED" }' || failed=1
exit $failed
