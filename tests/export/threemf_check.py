#!/ usr / bin / env python3
"""Reads a 3MF package with python3's own zip and XML readers and prints
what the writer's tests compare, one fact a line:

  entries NAME...                 the archive's entries, in order
  default EXTENSION CONTENT-TYPE  each [Content_Types].xml default
  relationship TARGET TYPE        each relationship of _rels/.rels
  unit UNIT
  base PID INDEX NAME COLOUR      each base material
  object ID NAME PID PINDEX       then, for that object's mesh:
    vertices N triangles N          counts
    unmatched-edges N               directed edges (by index) without a
                                    reverse partner, plus surplus ones
    euler N                         V - E + F over the vertices used
    volume V                        enclosed volume (divergence theorem)
    min X Y Z max X Y Z             bounding box, as Python reads numbers
  build ID...                     the build's items

It fails (status 1, message on stderr) when an entry's CRC is wrong, an XML
document is not well-formed, or a triangle's index is out of range.
"""
import collections
import sys
import xml.etree.ElementTree as ET
import zipfile

CORE = "{http://schemas.microsoft.com/3dmanufacturing/core/2015/02}"
TYPES = "{http://schemas.openxmlformats.org/package/2006/content-types}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def main(path):
    out = []
    with zipfile.ZipFile(path) as package:
        bad = package.testzip()
        if bad is not None:
            raise SystemExit(f"bad CRC in {bad}")
        out.append("entries " + " ".join(package.namelist()))
        types = ET.fromstring(package.read("[Content_Types].xml"))
        for default in types.findall(TYPES + "Default"):
            out.append(f"default {default.get('Extension')} {default.get('ContentType')}")
        rels = ET.fromstring(package.read("_rels/.rels"))
        for rel in rels.findall(RELS + "Relationship"):
            out.append(f"relationship {rel.get('Target')} {rel.get('Type')}")
        model = ET.fromstring(package.read("3D/3dmodel.model"))
    out.append(f"unit {model.get('unit')}")
    resources = model.find(CORE + "resources")
    for group in resources.findall(CORE + "basematerials"):
        for index, base in enumerate(group.findall(CORE + "base")):
            out.append(f"base {group.get('id')} {index} {base.get('name')} "
                       f"{base.get('displaycolor')}")
    for obj in resources.findall(CORE + "object"):
        out.append(f"object {obj.get('id')} {obj.get('name')} {obj.get('pid')} "
                   f"{obj.get('pindex')}")
        mesh = obj.find(CORE + "mesh")
        points = [tuple(float(v.get(k)) for k in "xyz")
                  for v in mesh.find(CORE + "vertices").findall(CORE + "vertex")]
        triangles = [tuple(int(t.get(k)) for k in ("v1", "v2", "v3"))
                     for t in mesh.find(CORE + "triangles").findall(CORE + "triangle")]
        for t in triangles:
            if min(t) < 0 or max(t) >= len(points):
                raise SystemExit(f"object {obj.get('id')}: index out of range in {t}")
        edges = collections.Counter()
        for a, b, c in triangles:
            edges.update([(a, b), (b, c), (c, a)])
        unmatched = sum(abs(n - edges.get((b, a), 0)) for (a, b), n in edges.items())
        undirected = {tuple(sorted(e)) for e in edges}
        used = {i for t in triangles for i in t}
        volume = 0.0
        for a, b, c in triangles:
            (ax, ay, az), (bx, by, bz), (cx, cy, cz) = points[a], points[b], points[c]
            volume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx)
                       + az * (bx * cy - by * cx)) / 6
        out.append(f"vertices {len(points)} triangles {len(triangles)}")
        out.append(f"unmatched-edges {unmatched}")
        out.append(f"euler {len(used) - len(undirected) + len(triangles)}")
        out.append(f"volume {volume:.6f}")
        lows = [repr(min(p[i] for p in points)) for i in range(3)]
        highs = [repr(max(p[i] for p in points)) for i in range(3)]
        out.append("min " + " ".join(lows) + " max " + " ".join(highs))
    build = model.find(CORE + "build")
    out.append("build " + " ".join(i.get("objectid") for i in build.findall(CORE + "item")))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
