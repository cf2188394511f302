// Writes the .glb the browser test loads: a two-line text in the test
// font with the stand-in solids, and beside it what the test expects to
// see, as JSON: the lit pixels' box in metres, the text's colour and
// the part of the box the lit pixels cover.
//
//   glb_sample OUT.glb OUT.json
#include <cstdio>
#include <fstream>
#include <string>

#include "export/glb_writer.h"
#include "render/render_test_support.h"

int main(int argc, char** argv) {
  using namespace glyphray;
  if (argc != 3) {
    std::fputs("usage: glb_sample OUT.glb OUT.json\n", stderr);
    return 2;
  }
  const TextModel model = render_test::modelOf(render_test::widen("GLYPH\nray"));
  GlbScene scene;
  scene.model = &model;
  scene.glyphSolid = [&](std::uint32_t index) {
    return render_test::cubesOf(model.glyphs[index], model.pixelMm);
  };
  scene.textColor = *parseColor("Red");
  std::ofstream glb(argv[1], std::ios::binary);
  writeGlb(scene, [&](std::string_view piece) {
    glb.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  glb.close();

  // The lit pixels' box, worked out from the pixels alone.
  double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
  long lit = 0;
  for (const Placement& p : model.placements) {
    const GlyphPixels& g = model.glyphs[p.glyph];
    for (int row = 0; row < g.height; ++row) {
      for (int column = 0; column < g.width; ++column) {
        if (!g.at(column, row)) continue;
        ++lit;
        const double x = static_cast<double>(p.x + g.left + column);
        const double y = static_cast<double>(p.y + g.top - 1 - row);
        low[0] = std::min(low[0], x), high[0] = std::max(high[0], x + 1);
        low[1] = std::min(low[1], y), high[1] = std::max(high[1], y + 1);
      }
    }
  }
  const double m = model.pixelMm / 1000;
  std::ofstream json(argv[2]);
  json << "{\"min\":[" << low[0] * m << "," << low[1] * m << ",0],\"max\":[" << high[0] * m << ","
       << high[1] * m << "," << m << "],\"color\":[1,0,0],\"covered\":"
       << static_cast<double>(lit) / ((high[0] - low[0]) * (high[1] - low[1])) << "}\n";
  return glb && json ? 0 : 1;
}
