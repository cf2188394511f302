#!/usr/bin/env bash
# docs/make_picture.sh: every misuse ends with its usage and status 2 before
# any program runs, and a TrueType font with --size and --charset goes all
# the way to a picture and a mesh that POV-Ray and the mesh writer made.
#
# Usage: tests/docs/make_picture_test.sh BUILD_FOLDER
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/docs/make_picture.sh
export GLYPHRAY_BIN=$1
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0

# The files in the scratch folder other than those named.
files_besides() {
  local file found=()
  shopt -s dotglob nullglob
  for file in *; do
    [[ " $* " == *" $file "* ]] || found+=("$file")
  done
  echo "${found[*]}"
}

# Misuses: the arguments, one case a line, split at "|".
while IFS='|' read -r -a args; do
  status=0
  "$script" "${args[@]}" >out 2>err || status=$?
  if [[ $status -ne 2 ]] || ! grep -q '^Usage: ' err || [[ -s out ]] || [[ -n $(files_besides out err) ]]; then
    echo "make_picture.sh ${args[*]}: status $status, expected 2 with the usage and no file" >&2
    failures=$((failures + 1))
  fi
done <<CASES

--size
--size=|$font
--charset
--bogus|$font
-x|$font
$font|Hi|out.png|extra
/nonexistent/font.ttf
$font|Hi|picture.jpg
CASES

# A real run: at 20 px in latin1, a word with characters cp437 does not have.
if ! "$script" --size 20 --charset=latin1 --width 200 --height 100 "$font" 'Åß¤' word.png \
  >out 2>err; then
  cat err >&2
  echo "make_picture.sh on $font failed" >&2
  failures=$((failures + 1))
elif ! file word.png | grep -q 'PNG image data, 200 x 100' || [[ ! -s word.stl ]]; then
  echo "make_picture.sh made no 200 x 100 picture and mesh: $(ls -l)" >&2
  failures=$((failures + 1))
elif [[ -n $(files_besides word.png word.stl out err) ]]; then
  echo "make_picture.sh left files behind: $(files_besides word.png word.stl out err)" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
