#!/usr/bin/env bash
# Picture benchmark: POV-Ray on the scenes the new scene writer makes
# (bench/render_bench, from DejaVu Sans Mono through FreeType) against
# POV-Ray on the scenes glyphscene makes today from a scene file of the same
# font, and against POV-Ray on an empty scene.
#
# Usage: bench/render.sh [options]
#
#   -b DIR    build directory (default: build-perf in the source tree),
#             configured (Release, GLYPHRAY_BENCH=ON) when new
#   -n N      timed runs of each measurement (default: 5)
#   -k        keep the scratch directory
#   -h        this text
#
# Every picture is 800 x 300 at --quality normal (POV-Ray's +A0.3). Each
# figure is the median of N runs, measured by GNU time as whole processes:
# processor time (user + system) and peak resident set.
#
#   five lines   the 5-line text at 48 px: the new scene's POV-Ray against
#                today's (processor time at most 0.55 x, peak memory at most
#                0.25 x)
#   20,000       20,000 characters, as 200 lines of 100 and as one line:
#                peak memory under 512 MB (today's scene took 6.1 GB)
#   short word   "Hello": writing the scene and rendering it, wall time,
#                against POV-Ray on an empty scene of the same size (at
#                most 1.3 x)
#
# The exit status is 1 when a target is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build=$root/build-perf
runs=5
keep=0
while getopts "b:n:kh" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" 2>/dev/null && pwd || echo "$OPTARG") ;;
    n) runs=$OPTARG ;;
    k) keep=1 ;;
    h) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done

font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
[[ -f $font ]] || { echo "bench/render.sh: $font missing (Debian fonts-dejavu-core)" >&2; exit 1; }
command -v povray >/dev/null || { echo "bench/render.sh: povray missing" >&2; exit 1; }
configureBench "$root" "$build"
cmake --build "$build" -j2 --target glyphray glyphfont glyphscene render_bench >/dev/null
makeScratch "${TMPDIR:-/tmp}" glyphray-render-bench
cd "$scratch"

printf 'GLYPHRAY renders\nbitmap fonts as\n3-D text in POV-Ray,\nfor printers and\nfor browsers.' >five.txt
python3 - <<'PY'
import random
random.seed(1)
letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789   '
text = ''.join(random.choice(letters) for _ in range(20000))
open('one.txt', 'w').write(text)
open('lines.txt', 'w').write('\n'.join(text[i:i + 100] for i in range(0, 20000, 100)))
PY
printf 'Hello' >word.txt
cat >empty.pov <<'POV'
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 0, -10> look_at <0, 0, 0> }
background { color rgb <0.62, 0.74, 0.9> }
POV

# Today's scene: the font as a .fnt, glyphray's box scene file, glyphscene.
"$build/glyphfont" --size 48 "$font" MONO.FNT >/dev/null
head -c 300 /dev/zero | tr '\0' 'x' >keys
"$build/glyphray" -3 mono <keys >/dev/null
"$build/glyphscene" MONO.dat "$(cat five.txt)" -o today.pov
"$build/render_bench" "$font" 48 five.txt new.pov normal 800 300 2>/dev/null
"$build/render_bench" "$font" 48 lines.txt lines.pov normal 800 300 2>/dev/null
"$build/render_bench" "$font" 48 one.txt one.pov normal 800 300 2>/dev/null

povray=(povray +FN +W800 +H300 +A0.3 -D -P)
# Runs COMMAND... N times; prints the medians "cpu=S rss=KB wall=S".
measure() {
  local cpu=() rss=() wall=() line
  for ((i = 0; i < runs; ++i)); do
    line=$(/usr/bin/time -f '%U %S %M %e' "$@" 2>&1 >/dev/null | tail -n 1)
    read -r user system kb seconds <<<"$line"
    cpu+=("$(echo "$user + $system" | bc)")
    rss+=("$kb")
    wall+=("$seconds")
  done
  echo "cpu=$(median "${cpu[@]}") rss=$(median "${rss[@]}") wall=$(median "${wall[@]}")"
}
ratio() { echo "scale=3; $1 / $2" | bc | sed 's/^\./0./'; }

status=0
verdict() { if [[ $(echo "$1 <= $2" | bc) == 1 ]]; then echo "ok"; else status=1; echo "MISSED"; fi; }

today=$(measure "${povray[@]}" +Itoday.pov +Otoday.png)
new=$(measure "${povray[@]}" +Inew.pov +Onew.png)
cpuRatio=$(ratio "$(field cpu "$new")" "$(field cpu "$today")")
rssRatio=$(ratio "$(field rss "$new")" "$(field rss "$today")")
echo "five lines, 48 px, 800 x 300: today $today; new $new"
echo "  processor time ratio $cpuRatio (target 0.55): $(verdict "$cpuRatio" 0.55)"
echo "  peak memory ratio $rssRatio (target 0.25): $(verdict "$rssRatio" 0.25)"

for text in lines one; do
  big=$(measure "${povray[@]}" +I$text.pov +O$text.png)
  mb=$(echo "scale=1; $(field rss "$big") / 1024" | bc)
  echo "20,000 characters ($text): $big; peak ${mb} MB (target 512): $(verdict "$mb" 512)"
done

empty=$(measure "${povray[@]}" +Iempty.pov +Oempty.png)
word=$(measure sh -c "'$build/render_bench' '$font' 48 word.txt word.pov normal 800 300 2>/dev/null &&
                      povray +FN +W800 +H300 +A0.3 -D -P +Iword.pov +Oword.png")
wordRatio=$(ratio "$(field wall "$word")" "$(field wall "$empty")")
echo "short word: empty scene $empty; scene and picture $word"
echo "  wall time ratio $wordRatio (target 1.3): $(verdict "$wordRatio" 1.3)"
exit $status
