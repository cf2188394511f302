#!/usr/bin/env bash
# Renders a picture of a word from a .fnt font through the whole pipeline:
# glyphray converts the font to a box-mode scene file, glyphscene renders
# the word with POV-Ray.
#
# Usage: docs/make_picture.sh FONT.fnt [TEXT [OUT.png [WIDTH HEIGHT]]]
#
#   TEXT     the word or words to show (default: Hello)
#   OUT.png  the picture (default: docs/hello.png in the source tree)
#   WIDTH, HEIGHT  its size in pixels (default: 800 300)
#
# The programs come from the build directory $BUILD (default: build in the
# source tree), which is built first. The conversion runs in a scratch
# directory, so the font's folder gets no .dat or .deb files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
font=${1:?usage: docs/make_picture.sh FONT.fnt [TEXT [OUT.png [WIDTH HEIGHT]]]}
text=${2:-Hello}
out=${3:-$root/docs/hello.png}
width=${4:-800}
height=${5:-300}
build=$(realpath -m "${BUILD:-$root/build}")

[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DGLYPHRAY_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target glyphray glyphscene >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$font" "$scratch/FONT.FNT"
out=$(realpath -m "$out")
# glyphray reads one byte of standard input per character (a font has 256
# at most); any byte but ESC lets it go on.
(cd "$scratch" && head -c 1024 /dev/zero | tr '\0' y | "$build/glyphray" -3 font >/dev/null)
"$build/glyphscene" "$scratch/FONT.dat" "$text" -o "$out" --width "$width" --height "$height"
echo "$out"
