// The .pov scene of a text: the declarations of the glyphs it uses, each
// character placed where the layout puts it, a camera that frames the whole
// text for the picture's aspect, lights, a background and a floor under the
// text so that the glyphs' depth shows.
#pragma once

#include <bitset>
#include <string>

#include "render/framing.h"
#include "scene/pov_glyph_writer.h"
#include "scene_file/scene_reader.h"
#include "scene/text_layout.h"
#include "scene/text_out.h"

namespace glyphray {

// The text's extent: every character cell (X-size by Y-size pixels, one
// pixel deep) at its place, in scene units, with `scale` the glyphs' scale.
Box3 textBox(const TextLayout& layout, int xSize, int ySize, double scale);

class PovSceneWriter : public PovGlyphWriter {
 public:
  PovSceneWriter(TextOut& out, const TextLayout& layout, PictureSize size, std::string sceneName)
      : PovGlyphWriter(out, layout.codes),
        out_(out),
        layout_(layout),
        size_(size),
        sceneName_(std::move(sceneName)) {}

  void header(const SceneHeader& header) override;
  void glyphEnd(const GlyphEnd& glyph) override;
  // Writes the camera, the lights, the floor and the placed characters;
  // codes without a declared object are left out (gaps).
  void finish(const SceneSummary& summary) override;

 private:
  TextOut& out_;
  const TextLayout& layout_;
  PictureSize size_;
  std::string sceneName_;
  SceneHeader header_;
  double scale_ = 0;
  std::bitset<256> declared_;
};

}  // namespace glyphray
