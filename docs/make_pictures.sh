#!/usr/bin/env bash
# Makes the README's pictures with the programs in $GLYPHRAY_BIN (default:
# build in the source tree), into docs/: the one-command picture (through
# make_picture.sh), the name tag, and one word in three looks.
#
#   docs/make_pictures.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${GLYPHRAY_BIN:-$root/build}
export GLYPHRAY_BIN=$bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
terminus=/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz

"$root/docs/make_picture.sh" --size 24 "$dejavu" 'Hello, world' "$scratch/hello.png"
cp "$scratch/hello.png" "$root/docs/hello.png"

set -x
"$bin/glyphscene" --font "$terminus" --height 12 --depth 2 --plate 2 --hole 4 \
  --plate-color White Hello -W 600 -H 300 -o "$root/docs/tag.png"
for look in default front blue; do
  case $look in
    default) options=() ;;
    front) options=(--view front --floor none --background transparent) ;;
    blue) options=(--quality high --color '#1f77b4') ;;
  esac
  "$bin/glyphscene" --font "$dejavu" --size 24 "${options[@]}" Hello -W 400 -H 200 \
    -o "$root/docs/look_$look.png"
done
