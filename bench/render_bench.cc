// Writes the POV-Ray picture scene of a text in an outline font, the way
// glyphscene will once its --font path is wired in: FreeType renders each
// glyph at the pixel size, a solid of merged faces stands in for the solid
// builder, and the scene writer does the rest. bench/render.sh
// runs POV-Ray on the result.
//
//   render_bench FONT SIZE TEXT_FILE OUT.pov [QUALITY [WIDTH HEIGHT]]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/pov_picture_scene.h"

namespace {

using namespace glyphray;

GlyphPixels render(FT_Face face, char32_t character) {
  GlyphPixels glyph;
  if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return glyph;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.left = face->glyph->bitmap_left;
  glyph.top = face->glyph->bitmap_top;
  glyph.advance = static_cast<int>(face->glyph->advance.x >> 6);
  glyph.lit.assign(static_cast<std::size_t>(glyph.width * glyph.height), 0);
  for (int row = 0; row < glyph.height; ++row) {
    const unsigned char* bits = bitmap.buffer + row * bitmap.pitch;
    for (int column = 0; column < glyph.width; ++column) {
      if ((bits[column / 8] >> (7 - column % 8)) & 1) {
        glyph.lit[static_cast<std::size_t>(row * glyph.width + column)] = 1;
      }
    }
  }
  return glyph;
}

// The surface of the glyph's lit pixels, one pixel high (Z from 0 to mm),
// the glyph in the XY plane, with its faces merged as a merged-face solid
// has them: the top and the bottom as rectangles (runs along a row, grown
// down over rows with the same run), each side as runs along its edge.
// Corners are not shared between faces.
MeshPiece mergedBoxes(const GlyphPixels& glyph, double mm) {
  MeshPiece piece;
  auto lit = [&](int column, int row) {
    return column >= 0 && row >= 0 && column < glyph.width && row < glyph.height &&
           glyph.at(column, row);
  };
  auto quad = [&](Point3 a, Point3 b, Point3 c, Point3 d) {
    const auto first = static_cast<std::uint32_t>(piece.vertices.size());
    piece.vertices.insert(piece.vertices.end(), {a, b, c, d});
    piece.triangles.push_back({first, first + 1, first + 2});
    piece.triangles.push_back({first, first + 2, first + 3});
  };
  auto xAt = [&](int column) { return (glyph.left + column) * mm; };
  auto yAt = [&](int row) { return (glyph.top - row) * mm; };  // the upper edge of `row`

  // Top and bottom: rectangles of rows with the same run.
  std::vector<std::uint8_t> done(glyph.lit.size(), 0);
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width;) {
      if (!lit(column, row) || done[static_cast<std::size_t>(row * glyph.width + column)]) {
        ++column;
        continue;
      }
      int end = column;
      while (lit(end, row) && !done[static_cast<std::size_t>(row * glyph.width + end)]) ++end;
      int last = row;
      auto sameRun = [&](int r) {
        for (int c = column; c < end; ++c) {
          if (!lit(c, r) || done[static_cast<std::size_t>(r * glyph.width + c)]) return false;
        }
        return !lit(column - 1, r) && !lit(end, r);
      };
      while (last + 1 < glyph.height && sameRun(last + 1) && !lit(column - 1, row) &&
             !lit(end, row)) {
        ++last;
      }
      for (int r = row; r <= last; ++r) {
        for (int c = column; c < end; ++c) done[static_cast<std::size_t>(r * glyph.width + c)] = 1;
      }
      const double x0 = xAt(column), x1 = xAt(end), y0 = yAt(last + 1), y1 = yAt(row);
      quad({x0, y0, mm}, {x1, y0, mm}, {x1, y1, mm}, {x0, y1, mm});
      quad({x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0});
      column = end;
    }
  }
  // Upper and lower sides: runs along each row edge.
  for (int row = 0; row <= glyph.height; ++row) {
    for (int side = 0; side < 2; ++side) {
      // side 0: lit above the edge (row - 1), not below: a face down.
      for (int column = 0; column < glyph.width;) {
        auto exposed = [&](int c) {
          return side == 0 ? lit(c, row - 1) && !lit(c, row) : lit(c, row) && !lit(c, row - 1);
        };
        if (!exposed(column)) {
          ++column;
          continue;
        }
        int end = column;
        while (end < glyph.width && exposed(end)) ++end;
        const double x0 = xAt(column), x1 = xAt(end), y = yAt(row);
        if (side == 0) {
          quad({x0, y, 0}, {x1, y, 0}, {x1, y, mm}, {x0, y, mm});
        } else {
          quad({x0, y, 0}, {x0, y, mm}, {x1, y, mm}, {x1, y, 0});
        }
        column = end;
      }
    }
  }
  // Left and right sides: runs down each column edge.
  for (int column = 0; column <= glyph.width; ++column) {
    for (int side = 0; side < 2; ++side) {
      // side 0: lit right of the edge, not left: a face to the left.
      for (int row = 0; row < glyph.height;) {
        auto exposed = [&](int r) {
          return side == 0 ? lit(column, r) && !lit(column - 1, r)
                           : lit(column - 1, r) && !lit(column, r);
        };
        if (!exposed(row)) {
          ++row;
          continue;
        }
        int end = row;
        while (end < glyph.height && exposed(end)) ++end;
        const double x = xAt(column), y0 = yAt(end), y1 = yAt(row);
        if (side == 0) {
          quad({x, y0, 0}, {x, y0, mm}, {x, y1, mm}, {x, y1, 0});
        } else {
          quad({x, y0, 0}, {x, y1, 0}, {x, y1, mm}, {x, y0, mm});
        }
        row = end;
      }
    }
  }
  return piece;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6 && argc != 8) {
    std::fputs("usage: render_bench FONT SIZE TEXT_FILE OUT.pov [QUALITY [WIDTH HEIGHT]]\n",
               stderr);
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const auto size = static_cast<FT_UInt>(std::atoi(argv[2]));
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, size) != 0) {
    std::fprintf(stderr, "render_bench: cannot open %s at %s px\n", argv[1], argv[2]);
    return 1;
  }
  std::ifstream textFile(argv[3]);
  std::stringstream text;
  text << textFile.rdbuf();

  TextModel model;
  model.mode = PixelMode::kBoxes;
  model.ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  model.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  model.pixelMm = 10.0 / model.lineHeight;
  model.lines = 1;
  std::map<char32_t, std::uint32_t> index;
  long x = 0;
  int line = 0;
  for (char c : text.str()) {  // ASCII texts
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      ++line, ++model.lines, x = 0;
      continue;
    }
    auto found = index.find(byte);
    if (found == index.end()) {
      found = index.emplace(byte, static_cast<std::uint32_t>(model.glyphs.size())).first;
      model.glyphs.push_back(render(face, byte));
    }
    model.placements.push_back(
        {found->second, x, -static_cast<long>(line) * model.lineHeight, byte, line});
    x += model.glyphs[found->second].advance;
  }

  PictureScene scene;
  scene.model = &model;
  scene.glyphSolid = [&](std::uint32_t glyph) {
    return mergedBoxes(model.glyphs[glyph], model.pixelMm);
  };
  if (argc >= 6) {
    std::optional<Quality> quality = parseQuality(argv[5]);
    if (!quality) return 2;
    scene.looks.quality = *quality;
  }
  if (argc == 8) scene.size = {std::atoi(argv[6]), std::atoi(argv[7])};
  scene.title = "render_bench";
  std::ofstream out(argv[4], std::ios::binary);
  PictureSceneReport report = writePictureScene(scene, [&](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  std::fprintf(stderr, "render_bench: %zu glyphs, %zu characters placed%s%s\n",
               report.glyphsDeclared, report.charactersPlaced, report.warning ? "; warning: " : "",
               report.warning ? report.warning->c_str() : "");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out ? 0 : 1;
}
