#!/bin/sh
# The solid builder's growth with the text's length: 100, 1,000 and 10,000
# characters on one line and in lines of 100, with and without a plate;
# each run RUNS times (default 5), the median of each figure reported.
# Usage: bench/solid_bench.sh [BUILD-DIR [RUNS]]
set -eu
build=${1:-build-perf}
runs=${2:-5}
font=/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '| Characters | Lines of | Plate mm | Triangles | Build s | Build + STL s | Peak kB |\n'
for layout in "0 0" "0 2" "100 0" "100 2"; do
  set -- "${layout% *}" "${layout#* }"
  for n in 100 1000 10000; do
    : > "$out/runs"
    i=0
    while [ $i -lt "$runs" ]; do
      "$build/solid_bench" "$font" "$n" "$1" "$2" "$out/t.stl" >> "$out/runs"
      i=$((i + 1))
    done
    triangles=$(awk '{print $3}' "$out/runs" | head -1)
    build_s=$(awk '{print $6}' "$out/runs" | median)
    stl_s=$(awk '{print $9}' "$out/runs" | median)
    peak=$(awk '{print $12}' "$out/runs" | median)
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$1" "$2" "$triangles" "$build_s" "$stl_s" "$peak"
  done
done
