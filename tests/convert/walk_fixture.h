// Walks glyphs from given row bytes on in-memory files and hands back what
// the walk wrote: the harness of the walker, box face and preview tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/failure_locations.h"
#include "convert/font_reader.h"
#include "convert/glyph_walker.h"
#include "convert/preview_writer.h"
#include "output/open_files.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {

struct GlyphShape {
  std::int16_t xSize;
  std::int16_t ySize;
  std::int16_t rowLength;
};

struct WalkOutput {
  std::string scene;
  std::string preview;
  std::optional<RunFailure> failure;  // what the walk raised, if anything

  std::vector<std::string> sceneLines() const { return splitCrlfLines(scene); }
  std::vector<std::string> previewLines() const { return splitCrlfLines(preview); }
};

// Walks `glyphs` glyphs of `shape` in `mode` over the row bytes `rows`
// (the font file's glyph area; zeros past its end), one walker for all.
inline WalkOutput walkGlyphs(PixelMode mode, GlyphShape shape, const std::string& rows,
                             int glyphs = 1) {
  MemoryFileSystem fs;
  fs.addFile("GLYPHS.fnt", rows);
  WalkOutput out;
  {
    OpenFiles files(fs);
    const FileHandle font = files.openFont("GLYPHS.fnt", location::kOpenFontFile);
    TextChannel& scene = files.openOutput("GLYPHS.dat", location::kOpenSceneFile);
    TextChannel& preview = files.openOutput("GLYPHS.deb", location::kOpenPreviewFile);
    FontReader reader(fs, font);
    PreviewWriter previewWriter(preview);
    const std::vector<std::uint8_t> zeroRow = FontReader::zeroRow(shape.rowLength);
    GlyphWalker walker(mode, shape.xSize, shape.ySize, shape.rowLength, zeroRow, reader, scene,
                       previewWriter);
    try {
      for (int i = 0; i < glyphs; ++i) walker.walkGlyph();
    } catch (const RunFailure& failure) {
      out.failure = failure;
    }
    files.closeAllFiles();
  }
  out.scene = *fs.contents("GLYPHS.dat");
  out.preview = *fs.contents("GLYPHS.deb");
  return out;
}

}  // namespace glyphray
