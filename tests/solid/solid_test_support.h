// Text models made from real fonts, and checks of a mesh written apart from
// the code that builds one: its edges, parts and genus, its volume and box,
// and what admesh and PrusaSlicer say of it as STL.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font_import/font_import.h"
#include "font_import/freetype_reader.h"
#include "font_import/glyph_table.h"
#include "font_import/gzip_layer.h"
#include "font_import/psf_reader.h"
#include "solid/mesh_piece.h"
#include "text_model/text_model.h"

namespace glyphray::solid_test {

inline std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A console or X11 font as 256 glyphs by Latin-1 code (a PSF font through
// its Unicode table, or glyph c for code c without one); nothing when the
// file is missing.
inline std::optional<GlyphTable> fontTable(const std::string& path,
                                           std::optional<unsigned> size = std::nullopt) {
  std::optional<std::string> bytes = fileBytes(path);
  if (!bytes) return std::nullopt;
  if (isGzip(*bytes)) *bytes = gunzip(*bytes, path, std::size_t{1} << 26);
  if (!isPsf(*bytes)) return importFont(*bytes, path, {Charset::kLatin1, size}).table;
  PsfFont font = readPsf(*bytes, path);
  GlyphTable table(font.width, font.height);
  const std::uint32_t rowBytes = (font.width + 7) / 8;
  for (unsigned code = 1; code < 256; ++code) {
    std::uint32_t glyph = code;
    if (font.hasUnicodeTable) {
      auto found = font.glyphOf.find(static_cast<char32_t>(code));
      if (found == font.glyphOf.end()) continue;
      glyph = found->second;
    }
    if (glyph >= font.glyphCount) continue;
    const std::uint8_t* bits = font.glyphs.data() + glyph * font.bytesPerGlyph;
    for (unsigned y = 0; y < font.height; ++y) {
      for (unsigned x = 0; x < font.width; ++x) {
        if (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) {
          table.light(static_cast<std::uint8_t>(code), x, y);
        }
      }
    }
  }
  return table;
}

// `text` (Latin-1 bytes; '\n' starts a line below) set in the table's
// cells side by side, the baseline at each cell's bottom.
inline TextModel textModel(const GlyphTable& table, const std::string& text, double pixelMm = 1) {
  TextModel model;
  model.pixelMm = pixelMm;
  const int width = static_cast<int>(table.width()), height = static_cast<int>(table.height());
  model.lineHeight = height;
  model.ascender = height;
  std::map<unsigned char, std::uint32_t> used;
  long column = 0;
  int line = 0;
  for (char c : text) {
    if (c == '\n') {
      ++line, column = 0;
      continue;
    }
    const auto code = static_cast<unsigned char>(c);
    auto [at, added] = used.try_emplace(code, static_cast<std::uint32_t>(model.glyphs.size()));
    if (added) {
      GlyphPixels glyph;
      glyph.width = width, glyph.height = height, glyph.top = height, glyph.advance = width;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          glyph.lit.push_back(
              table.pixel(code, static_cast<unsigned>(x), static_cast<unsigned>(y)));
        }
      }
      model.glyphs.push_back(glyph);
    }
    model.placements.push_back({at->second, column * width, -static_cast<long>(line) * height,
                                static_cast<char32_t>(code), line});
    ++column;
  }
  model.lines = line + 1;
  return model;
}

inline std::string printableAscii() {
  std::string text;
  for (char c = 0x21; c < 0x7F; ++c) text += c;
  return text;
}

// The lit pixels of the whole text, each once.
inline std::set<std::array<long, 2>> litPixels(const TextModel& model) {
  std::set<std::array<long, 2>> lit;
  for (const Placement& p : model.placements) {
    const GlyphPixels& g = model.glyphs[p.glyph];
    for (int row = 0; row < g.height; ++row) {
      for (int column = 0; column < g.width; ++column) {
        if (g.at(column, row)) lit.insert({p.x + g.left + column, p.y + g.top - 1 - row});
      }
    }
  }
  return lit;
}

// Corners where two lit pixels meet diagonally and the other two are unlit.
inline long diagonalContacts(const std::set<std::array<long, 2>>& lit) {
  long contacts = 0;
  for (const auto& [x, y] : lit) {
    // Each corner counted from its lower left pixel, or its lower right one.
    auto on = [&](long a, long b) { return lit.count({a, b}) != 0; };
    if (on(x + 1, y + 1) && !on(x + 1, y) && !on(x, y + 1)) ++contacts;
    if (on(x - 1, y + 1) && !on(x - 1, y) && !on(x, y + 1)) ++contacts;
  }
  return contacts;
}

// The 8-connected groups of lit pixels.
inline long pixelGroups(const std::set<std::array<long, 2>>& lit) {
  std::set<std::array<long, 2>> seen;
  long groups = 0;
  for (const auto& start : lit) {
    if (!seen.insert(start).second) continue;
    ++groups;
    std::vector<std::array<long, 2>> stack{start};
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      stack.pop_back();
      for (long dx = -1; dx <= 1; ++dx) {
        for (long dy = -1; dy <= 1; ++dy) {
          std::array<long, 2> n{x + dx, y + dy};
          if (lit.count(n) && seen.insert(n).second) stack.push_back(n);
        }
      }
    }
  }
  return groups;
}

// One triangle pair per exposed face of the lit pixels' unit cubes.
inline long pixelFaceTriangles(const std::set<std::array<long, 2>>& lit) {
  long faces = 2 * static_cast<long>(lit.size());
  for (const auto& [x, y] : lit) {
    for (auto [dx, dy] : {std::array<long, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      if (!lit.count({x + dx, y + dy})) ++faces;
    }
  }
  return 2 * faces;
}

using Triangle = std::array<Point3, 3>;

// Every triangle of every piece, by part, in output coordinates.
class CollectingSink : public MeshSink {
 public:
  void add(Part part, const MeshPiece& piece) override {
    ++pieces[part];
    for (const auto& t : piece.triangles) {
      triangles.push_back(
          {piece.vertices.at(t[0]), piece.vertices.at(t[1]), piece.vertices.at(t[2])});
      parts.push_back(part);
    }
  }
  std::vector<Triangle> triangles;
  std::vector<Part> parts;
  std::map<Part, long> pieces;
};

class RingSink : public OutlineSink {
 public:
  void ring(Part part, const std::vector<Point2>& points) override {
    rings.push_back({part, points});
  }
  std::vector<std::pair<Part, std::vector<Point2>>> rings;
};

// What the edge check finds: problems as text (empty when the surface is
// closed, consistently wound and a manifold at every edge and vertex), the
// parts (edge-connected) and the genus of each.
struct EdgeReport {
  std::vector<std::string> problems;
  long parts = 0;
  std::vector<long> genus;  // per part, from V - E + F = 2 - 2g
  long degenerate = 0;
};

inline EdgeReport checkEdges(const std::vector<Triangle>& triangles) {
  EdgeReport report;
  std::map<Point3, long> ids;
  auto id = [&](const Point3& p) {
    return ids.try_emplace(p, static_cast<long>(ids.size())).first->second;
  };
  std::vector<std::array<long, 3>> tris;
  for (const Triangle& t : triangles) {
    std::array<long, 3> v{id(t[0]), id(t[1]), id(t[2])};
    tris.push_back(v);
    Point3 u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    Point3 w{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    Point3 n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 1e-12) ++report.degenerate;
  }
  std::map<std::pair<long, long>, std::vector<std::size_t>> directed;
  for (std::size_t i = 0; i < tris.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) directed[{tris[i][k], tris[i][(k + 1) % 3]}].push_back(i);
  }
  std::vector<std::size_t> parent(tris.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](std::size_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  long edges = 0;
  for (const auto& [edge, users] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (users.size() != 1 || back == directed.end() || back->second.size() != 1) {
      if (report.problems.size() < 5) {
        report.problems.push_back("edge used " + std::to_string(users.size()) + " times one way, " +
                                  std::to_string(back == directed.end() ? 0 : back->second.size()) +
                                  " the other");
      }
      continue;
    }
    if (edge.first < edge.second) {
      ++edges;
      parent[find(users[0])] = find(back->second[0]);
    }
  }
  // One fan per vertex: the triangles round it, linked through the edges
  // leaving it, form a single cycle.
  std::map<long, std::vector<std::size_t>> around;
  for (std::size_t i = 0; i < tris.size(); ++i) {
    for (long v : tris[i]) around[v].push_back(i);
  }
  for (const auto& [v, list] : around) {
    std::map<long, long> next;  // the corner after v -> the corner before v, per triangle
    for (std::size_t i : list) {
      const auto& t = tris[i];
      std::size_t k = static_cast<std::size_t>(std::find(t.begin(), t.end(), v) - t.begin());
      next[t[(k + 1) % 3]] = t[(k + 2) % 3];
    }
    long start = next.begin()->first, at = start;
    std::size_t steps = 0;
    do {
      auto found = next.find(at);
      if (found == next.end()) break;
      at = found->second;
      ++steps;
    } while (at != start && steps <= list.size());
    if (steps != list.size() && report.problems.size() < 5) {
      report.problems.push_back("a vertex with more than one fan");
    }
  }
  std::map<std::size_t, std::array<long, 3>> perPart;  // F, E (counted twice), V
  for (std::size_t i = 0; i < tris.size(); ++i) perPart[find(i)][0] += 1;
  for (const auto& [v, list] : around) perPart[find(list[0])][2] += 1;
  for (auto& [root, counts] : perPart) {
    counts[1] = 3 * counts[0] / 2;
    report.genus.push_back((2 - (counts[2] - counts[1] + counts[0])) / 2);
  }
  report.parts = static_cast<long>(perPart.size());
  (void)edges;
  return report;
}

inline double volumeOf(const std::vector<Triangle>& triangles) {
  double sum = 0;
  for (const Triangle& t : triangles) {
    const Point3& a = t[0];
    const Point3& b = t[1];
    const Point3& c = t[2];
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sum / 6;
}

struct Box3 {
  Point3 low{1e300, 1e300, 1e300};
  Point3 high{-1e300, -1e300, -1e300};
};
inline Box3 boxOf(const std::vector<Triangle>& triangles) {
  Box3 box;
  for (const Triangle& t : triangles) {
    for (const Point3& p : t) {
      for (std::size_t i = 0; i < 3; ++i) {
        box.low[i] = std::min(box.low[i], p[i]);
        box.high[i] = std::max(box.high[i], p[i]);
      }
    }
  }
  return box;
}

// Standard output and error of a shell command, and its exit status.
struct Command {
  int status = -1;
  std::string output;
};
inline Command run(const std::string& command) {
  Command result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

inline bool haveTool(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

// The number after "NAME" and the following colon or equals sign in a
// tool's report, or nothing.
inline std::optional<double> reported(const std::string& output, const std::string& name) {
  std::size_t at = output.find(name);
  if (at == std::string::npos) return std::nullopt;
  at = output.find_first_of(":=", at + name.size());
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(output.c_str() + at + 1, nullptr);
}

}  // namespace glyphray::solid_test
