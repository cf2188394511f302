#!/usr/bin/env bash
# Renders the README's picture through the whole pipeline, the way a user
# would: glyphfont turns a font into TERM.fnt, glyphray makes the box-mode
# scene file TERM.dat, glyphscene renders the text with POV-Ray and writes
# it as a printable mesh too.
#
# Usage: docs/make_picture.sh [FONT [TEXT [OUT.png [WIDTH HEIGHT]]]]
#
#   FONT     any font glyphfont reads (default: the Terminus bold console
#            font of Debian's console-setup-linux)
#   TEXT     the word or words to show (default: Hello)
#   OUT.png  the picture (default: docs/hello.png in the source tree); the
#            mesh goes beside it with the extension .stl
#   WIDTH, HEIGHT  its size in pixels (default: 800 300)
#
# The programs come from the build directory $BUILD (default: build in the
# source tree), which is built first. The conversion runs in a scratch
# directory, so no .fnt, .dat or .deb files are left behind. The commands
# are echoed as they run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
font=${1:-/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz}
text=${2:-Hello}
out=$(realpath -m "${3:-$root/docs/hello.png}")
width=${4:-800}
height=${5:-300}
build=$(realpath -m "${BUILD:-$root/build}")

[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DGLYPHRAY_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target glyphfont glyphray glyphscene >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
PATH=$build:$PATH
set -x
glyphfont "$font" TERM.fnt
# glyphray reads one byte of standard input per character when it is not a
# terminal; any byte but ESC lets it go on (yes ends by SIGPIPE after it).
set +o pipefail
yes | glyphray -3 term >/dev/null
set -o pipefail
glyphscene -o "$out" -o "${out%.png}.stl" --width "$width" --height "$height" TERM.dat "$text"
