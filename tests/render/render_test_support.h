// Shared by the picture and model tests: texts laid out in a small made-up
// font, the stand-in for the solid builder (a cube per lit pixel), and PNG
// pictures read back with their alpha.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "solid/mesh_piece.h"
#include "text_model/text_model.h"

namespace glyphray::render_test {

// Glyphs of 5 x 7 pixels in a cell of 7 x 10 (2 rows below the baseline
// for descenders): the pattern of a character comes from its code, so that
// different characters differ, always with the left column and the top row
// lit; a blank is a glyph without a lit pixel. "g" and "y" hang below the
// baseline.
inline GlyphPixels glyphOf(char32_t character) {
  GlyphPixels glyph;
  glyph.width = 5;
  glyph.height = 7;
  glyph.left = 1;
  glyph.top = character == U'g' || character == U'y' ? 5 : 7;
  glyph.advance = 7;
  glyph.lit.assign(35, 0);
  if (character == U' ') return glyph;
  std::uint32_t bits = static_cast<std::uint32_t>(character) * 2654435761u;
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 5; ++column) {
      const bool edge = column == 0 || row == 0;
      const bool on = edge || ((bits >> ((row * 5 + column) % 31)) & 1) != 0;
      glyph.lit[static_cast<std::size_t>(row * 5 + column)] = on ? 1 : 0;
    }
  }
  return glyph;
}

// `text` laid out left to right, a newline starting the next line 10
// pixels below, each pixel `pixelMm` millimetres.
inline TextModel modelOf(const std::u32string& text, PixelMode mode = PixelMode::kBoxes,
                         double pixelMm = 0.5) {
  TextModel model;
  model.mode = mode;
  model.pixelMm = pixelMm;
  model.lineHeight = 10;
  model.ascender = 8;
  model.lines = 1;
  std::map<char32_t, std::uint32_t> index;
  long x = 0;
  int line = 0;
  for (char32_t c : text) {
    if (c == U'\n') {
      ++line;
      ++model.lines;
      x = 0;
      continue;
    }
    auto found = index.find(c);
    if (found == index.end()) {
      found = index.emplace(c, static_cast<std::uint32_t>(model.glyphs.size())).first;
      model.glyphs.push_back(glyphOf(c));
    }
    model.placements.push_back({found->second, x, -10L * line, c, line});
    x += model.glyphs[found->second].advance;
  }
  return model;
}

inline std::u32string widen(const std::string& text) {
  return std::u32string(text.begin(), text.end());
}

// The stand-in for the solid builder: every lit pixel a closed cube of its
// own (8 corners, 12 triangles facing out), the glyph in the XY plane with
// the pen at the origin, one pixel high from Z = 0 up to Z = pixelMm.
// Square mode (`flat`): the squares at Z = 0, facing up.
inline MeshPiece cubesOf(const GlyphPixels& glyph, double mm, bool flat = false) {
  MeshPiece piece;
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (!glyph.at(column, row)) continue;
      const double x = (glyph.left + column) * mm;
      const double y = (glyph.top - 1 - row) * mm;
      const auto first = static_cast<std::uint32_t>(piece.vertices.size());
      if (flat) {
        piece.vertices.push_back({x, y, 0});
        piece.vertices.push_back({x + mm, y, 0});
        piece.vertices.push_back({x + mm, y + mm, 0});
        piece.vertices.push_back({x, y + mm, 0});
        piece.triangles.push_back({first, first + 1, first + 2});
        piece.triangles.push_back({first, first + 2, first + 3});
        continue;
      }
      for (int corner = 0; corner < 8; ++corner) {
        piece.vertices.push_back(
            {x + ((corner & 1) ? mm : 0), y + ((corner & 2) ? mm : 0), (corner & 4) ? mm : 0});
      }
      // Corners by bit: 1 = +X, 2 = +Y, 4 = +Z; each face two triangles,
      // counter-clockwise seen from outside.
      static constexpr std::uint32_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
      for (const auto& f : kFaces) {
        piece.triangles.push_back({first + f[0], first + f[1], first + f[2]});
        piece.triangles.push_back({first + f[0], first + f[2], first + f[3]});
      }
    }
  }
  return piece;
}

// `piece` stood up as the solid builder's upright layout has it: the
// glyph's rows up +Z, its face at Y = 0 towards -Y, the depth along +Y.
inline MeshPiece uprightOf(MeshPiece piece) {
  for (Point3& p : piece.vertices) p = {p[0], -p[2], p[1]};
  return piece;
}

// A decoded 8-bit PNG (RGB or RGBA, not interlaced), four bytes a pixel;
// alpha 255 where the file has none.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(int x, int y) const {
    return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
  }
};

inline std::uint32_t bigEndian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

inline std::optional<Picture> decodePng(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Picture picture;
  std::size_t channels = 0;
  std::string compressed;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint32_t length = bigEndian(p);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    if (type == "IHDR") {
      picture.width = static_cast<int>(bigEndian(p + 8));
      picture.height = static_cast<int>(bigEndian(p + 12));
      if (p[16] != 8 || p[20] != 0 || (p[17] != 2 && p[17] != 6)) return std::nullopt;
      channels = p[17] == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      compressed += bytes.substr(at + 8, length);
    }
    at += 12 + length;
  }
  if (channels == 0) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * channels;
  const auto height = static_cast<std::size_t>(picture.height);
  std::vector<unsigned char> raw((stride + 1) * height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK ||
      size != raw.size()) {
    return std::nullopt;
  }
  std::vector<unsigned char> pixels(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char filter = raw[y * (stride + 1)];
    const unsigned char* in = &raw[y * (stride + 1) + 1];
    unsigned char* row = &pixels[y * stride];
    const unsigned char* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = up != nullptr ? up[x] : 0;
      const int c = up != nullptr && x >= channels ? up[x - channels] : 0;
      int predictor = 0;
      if (filter == 1) predictor = a;
      if (filter == 2) predictor = b;
      if (filter == 3) predictor = (a + b) / 2;
      if (filter == 4) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[x] = static_cast<unsigned char>(in[x] + predictor);
    }
  }
  picture.rgba.reserve(static_cast<std::size_t>(picture.width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += channels) {
    picture.rgba.insert(picture.rgba.end(), pixels.begin() + static_cast<long>(i),
                        pixels.begin() + static_cast<long>(i + 3));
    picture.rgba.push_back(channels == 4 ? pixels[i + 3] : 255);
  }
  return picture;
}

}  // namespace glyphray::render_test
