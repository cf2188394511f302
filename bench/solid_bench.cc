// The solid builder on a long text: how its time and peak memory grow with
// the text's length, and how long its STL takes to write.
//
//   solid_bench FONT CHARACTERS [LINE-LENGTH [PLATE-MM]] [OUT.stl]
//
// The text repeats a pangram, broken into lines of LINE-LENGTH characters
// (0: one line). Prints one line: characters, triangles, build seconds
// (into a sink that only counts), STL seconds (build and write), peak
// resident memory in kB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "export/stl_writer.h"
#include "font_import/freetype_reader.h"
#include "font_import/gzip_layer.h"
#include "font_import/psf_reader.h"
#include "platform/replacing_file.h"
#include "solid/solid_builder.h"

namespace {

using glyphray::GlyphPixels;
using glyphray::TextModel;

class CountingSink : public glyphray::MeshSink {
 public:
  void add(glyphray::Part, const glyphray::MeshPiece& piece) override {
    triangles += piece.triangles.size();
  }
  std::size_t triangles = 0;
};

// PSF console fonts only: glyph c for the character c through the Unicode
// table.
TextModel modelOf(const std::string& path, long characters, long lineLength) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string data = bytes.str();
  if (glyphray::isGzip(data)) data = glyphray::gunzip(data, path, std::size_t{1} << 26);
  glyphray::PsfFont font = glyphray::readPsf(data, path);
  const int width = static_cast<int>(font.width), height = static_cast<int>(font.height);
  const std::uint32_t rowBytes = (font.width + 7) / 8;
  TextModel model;
  model.pixelMm = 0.5;
  std::map<char, std::uint32_t> used;
  const std::string pangram = "The quick brown fox jumps over the lazy dog. ";
  for (long i = 0; i < characters; ++i) {
    const char c = pangram[static_cast<std::size_t>(i) % pangram.size()];
    auto [at, added] = used.try_emplace(c, static_cast<std::uint32_t>(model.glyphs.size()));
    if (added) {
      GlyphPixels glyph;
      glyph.width = width, glyph.height = height, glyph.top = height, glyph.advance = width;
      auto found = font.glyphOf.find(static_cast<char32_t>(c));
      const std::uint32_t index = found != font.glyphOf.end() ? found->second : 0;
      const std::uint8_t* bits = font.glyphs.data() + index * font.bytesPerGlyph;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          glyph.lit.push_back(
              (bits[static_cast<std::uint32_t>(y) * rowBytes + static_cast<std::uint32_t>(x / 8)] &
               (0x80 >> (x % 8))) != 0);
        }
      }
      model.glyphs.push_back(glyph);
    }
    const long line = lineLength > 0 ? i / lineLength : 0;
    const long column = lineLength > 0 ? i % lineLength : i;
    model.placements.push_back({at->second, column * width, -line * height,
                                static_cast<char32_t>(c), static_cast<int>(line)});
  }
  return model;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: solid_bench FONT CHARACTERS [LINE-LENGTH [PLATE-MM]] [OUT.stl]\n");
    return 2;
  }
  const long characters = std::atol(argv[2]);
  const long lineLength = argc > 3 ? std::atol(argv[3]) : 0;
  glyphray::SolidOptions options;
  options.plateMm = argc > 4 ? std::atof(argv[4]) : 0;
  const std::string out = argc > 5 ? argv[5] : "";
  TextModel model = modelOf(argv[1], characters, lineLength);

  auto start = std::chrono::steady_clock::now();
  CountingSink counter;
  glyphray::buildSolidText(model, options, counter);
  const double build = seconds(start);
  double write = 0;
  if (!out.empty()) {
    start = std::chrono::steady_clock::now();
    glyphray::ReplacingFile file(out);
    glyphray::StlWriter writer(file);
    glyphray::buildSolidText(model, options, writer);
    writer.finish();
    file.commit();
    write = seconds(start);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld characters, %zu triangles, build %.3f s, build+STL %.3f s, peak %ld kB\n",
              characters, counter.triangles, build, write, usage.ru_maxrss);
  return 0;
}
