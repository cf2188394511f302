#!/bin/sh
# Turns a font drawn as text (see sample.txt) into the font file GLYPHRAY
# reads: the seven-byte header, then per glyph its rows, top row first,
# each row ceil(width / 8) bytes with the leftmost pixel in bit 7.
#
# Usage: sh make_font.sh ART FONT     for example
#        sh examples/make_font.sh examples/sample.txt examples/SAMPLE.FNT
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 ART FONT" >&2
  exit 2
fi

# awk writes every byte as an octal escape; printf below turns them into
# bytes, NUL included, which awk itself cannot write portably.
escapes=$(LC_ALL=C awk '
  function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 1
  }
  function byte(value) { printf "\\%03o", value }
  BEGIN { for (i = 32; i < 127; i++) code[sprintf("%c", i)] = i }
  /^;/ || /^[ \t]*$/ { next }
  $1 == "first" { first = $2 + 0; next }
  $1 == "glyph" {
    if (code[$2] != first + count) fail("glyph " $2 " is not character " first + count)
    count++
    next
  }
  {
    if (count == 0) fail("a row before the first glyph")
    if ($0 !~ /^[#.]+$/) fail("a row of other than \"#\" and \".\"")
    if (width == 0) width = length($0)
    if (length($0) != width) fail("a row not " width " wide")
    rows[count]++
    art[count, rows[count]] = $0
  }
  END {
    if (failed) exit 1
    if (count == 0) fail("no glyph")
    height = rows[1]
    for (g = 1; g <= count; g++) if (rows[g] != height) fail("glyph " g " not " height " rows high")
    rowLength = int((width + 7) / 8)
    perChar = height * rowLength
    if (count > 256 || width > 255 || perChar > 255) fail("font too large for the header")
    size = 7 + count * perChar
    byte(size % 256); byte(int(size / 256) % 256); byte(count % 256)
    byte(first); byte(width); byte(height); byte(perChar)
    for (g = 1; g <= count; g++) {
      for (r = 1; r <= height; r++) {
        for (b = 0; b < rowLength; b++) {
          value = 0
          for (bit = 1; bit <= 8; bit++) value = value * 2 + (substr(art[g, r], b * 8 + bit, 1) == "#")
          byte(value)
        }
      }
    }
  }
' "$1")

printf "$escapes" > "$2"
