#!/usr/bin/env bash
# Makes a picture of a word in 3-D, and the word as a printable mesh, from a
# real font with the one command a user would run: glyphscene --font reads
# the font, renders TEXT with POV-Ray and writes the mesh. It made the
# README's picture:
#
#   docs/make_picture.sh /usr/share/consolefonts/Lat15-TerminusBold16.psf.gz Hello docs/hello.png
#
# The programs come from the folder $GLYPHRAY_BIN (default: build in the
# source tree, where the README's run command builds them), or from PATH
# when that folder has none. The command is echoed as it runs.
set -euo pipefail

usage() {
  cat >&2 <<EOF
Usage: $0 [--size PX] [--charset SET] [--width PX] [--height PX] FONT [TEXT [OUT.png]]
  FONT       any font glyphscene reads: console (PSF), X11 (PCF, BDF),
             Windows .fon, GNU Unifont .hex, TrueType/OpenType (these need
             --size)
  TEXT       the word or words to show (default: Hello)
  OUT.png    the picture (default: hello.png); the mesh goes beside it as .stl
  --size PX      the pixel size an outline font is rendered at, or the
                 strike of a bitmap font with several
  --charset SET  cp437 (default) or latin1, for a font without a Unicode map
  --width PX, --height PX  the picture's size (default: 800 x 300)
EOF
  exit 2
}

font_options=()
charset=()
picture_size=()
operands=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --size | --charset | --width | --height)
      [[ $# -ge 2 && -n $2 ]] || usage
      option=$1 value=$2
      shift 2
      ;;
    --size=* | --charset=* | --width=* | --height=*)
      option=${1%%=*} value=${1#*=}
      [[ -n $value ]] || usage
      shift
      ;;
    --)
      shift
      operands+=("$@")
      break
      ;;
    -?*) usage ;;
    *)
      operands+=("$1")
      shift
      continue
      ;;
  esac
  case $option in
    --size) font_options+=(--size "$value") ;;
    --charset) charset=(--charset "$value") ;;
    --width) picture_size+=(--picture-width "$value") ;;
    --height) picture_size+=(--picture-height "$value") ;;
  esac
done
[[ ${#operands[@]} -ge 1 && ${#operands[@]} -le 3 ]] || usage
font=${operands[0]}
text=${operands[1]:-Hello}
out=${operands[2]:-hello.png}
[[ -f $font ]] || { echo "$0: $font: no such font file" >&2; usage; }
[[ ${out,,} == *.png ]] || { echo "$0: $out: the picture must be a .png" >&2; usage; }

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${GLYPHRAY_BIN:-$root/build}
if [[ -x $bin/glyphscene ]]; then
  PATH=$(realpath "$bin"):$PATH
elif ! command -v glyphscene >/dev/null; then
  echo "$0: no glyphscene in $bin or on PATH (build it first)" >&2
  exit 1
fi

set -x
glyphscene --font "$font" "${font_options[@]}" "${charset[@]}" "${picture_size[@]}" \
  -o "$out" -o "${out%.*}.stl" -- "$text"
{ set +x; } 2>/dev/null
