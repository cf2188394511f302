#!/usr/bin/env bash
# The one command against the three steps that give the same mesh:
#   glyphscene --font FONT --size 24 Hello -o hello.stl
# against
#   glyphfont --size 24 FONT F.fnt; yes | glyphray -3 f; glyphscene F.dat Hello -o hello.stl
# run in turn N times (default 9); prints each way's median wall time and
# their ratio, which should stay at or below 0.5.
#
# Usage: bench/one_command.sh [BUILD_FOLDER [N]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build=${1:-$root/build-bench}
runs=${2:-9}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
configureBench "$root" "$build"
cmake --build "$build" -j2 --target glyphray glyphfont glyphscene >/dev/null
makeScratch "${TMPDIR:-/tmp}" one-command
cd "$scratch"

now() { date +%s%N; }
one=() three=()
for ((i = 0; i < runs; ++i)); do
  start=$(now)
  "$build/glyphscene" --font "$font" --size 24 Hello -o one.stl
  one+=($(($(now) - start)))
  start=$(now)
  "$build/glyphfont" --size 24 "$font" F.fnt >/dev/null
  { yes || true; } | "$build/glyphray" -3 f >/dev/null
  "$build/glyphscene" F.dat Hello -o three.stl
  three+=($(($(now) - start)))
done
cmp one.stl three.stl || echo "note: the two meshes differ (a proportional font: the .fnt's cell is monospaced)"
m1=$(median "${one[@]}")
m3=$(median "${three[@]}")
awk -v a="$m1" -v b="$m3" 'BEGIN { printf "one command %.1f ms, three steps %.1f ms, ratio %.2f\n", a / 1e6, b / 1e6, a / b }'
