#!/usr/bin/env python3
"""Reads an SVG drawing with python3's XML parser and prints what the
writer's tests compare, one fact a line:

  svg WIDTH HEIGHT VIEWBOX             the root's size attributes
  path ID FILL FILL-RULE rings N area A  each path, in document order; A is
                                       the nonzero-filled area when no two
                                       rings cross: |sum of shoelace areas|

With --raster PNG K it then reads PNG, the drawing as rsvg-convert drew it
at K pixels a millimetre, and prints for each colour of the picture:

  pixels #RRGGBB N rows R0-R1 cols C0-C1   opaque pixels of that colour
  pixels transparent N
  pixels partial N                          any other pixel (an edge off the
                                            pixel grid, a blend)
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
NUMBER = r"-?[0-9]+(?:\.[0-9]+)?"


def rings_of(d):
    """The rings of path data made of 'M x y L x y ... Z' subpaths only."""
    rings = []
    for subpath in re.findall(r"M([^MZ]*)Z", d):
        words = subpath.replace("L", " ").split()
        for word in words:
            if not re.fullmatch(NUMBER, word):
                raise SystemExit(f"not a plain decimal: {word}")
        values = [float(w) for w in words]
        rings.append(list(zip(values[0::2], values[1::2])))
    if re.sub(r"M[^MZ]*Z", "", d).strip():
        raise SystemExit("path data outside M ... Z subpaths")
    return rings


def shoelace(ring):
    return sum(x0 * y1 - x1 * y0
               for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1])) / 2


def pixels_of(png):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG."""
    data = open(png, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), (depth, colour, interlace)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 0xFF
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return width, height, rows


def main(args):
    root = ET.parse(args[0]).getroot()
    assert root.tag == SVG + "svg", root.tag
    out = [f"svg {root.get('width')} {root.get('height')} {root.get('viewBox')}"]
    for path in root.iter(SVG + "path"):
        rings = rings_of(path.get("d"))
        area = abs(sum(shoelace(r) for r in rings))
        out.append(f"path {path.get('id')} {path.get('fill')} {path.get('fill-rule')} "
                   f"rings {len(rings)} area {area:g}")
    if len(args) == 3 and args[1] == "--raster":
        _, _, rows = pixels_of(args[2])
        colours = {}
        transparent = partial = 0
        for y, row in enumerate(rows):
            for x, (r, g, b, a) in enumerate(row):
                if a == 0:
                    transparent += 1
                elif a != 255:
                    partial += 1
                else:
                    key = f"#{r:02X}{g:02X}{b:02X}"
                    n, r0, r1, c0, c1 = colours.get(key, (0, y, y, x, x))
                    colours[key] = (n + 1, min(r0, y), max(r1, y), min(c0, x), max(c1, x))
        for key, (n, r0, r1, c0, c1) in sorted(colours.items()):
            out.append(f"pixels {key} {n} rows {r0}-{r1} cols {c0}-{c1}")
        out.append(f"pixels transparent {transparent}")
        out.append(f"pixels partial {partial}")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1:])
