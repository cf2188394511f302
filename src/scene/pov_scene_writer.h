// The .pov scene of a text: the declarations of the glyphs it uses, each
// character placed where the layout puts it, a camera that frames the whole
// text for the picture's aspect, lights, a background and a floor under the
// text so that the glyphs' depth shows.
#pragma once

#include <array>
#include <bitset>
#include <string>

#include "scene/pov_glyph_writer.h"
#include "scene_file/scene_reader.h"
#include "scene/text_layout.h"
#include "scene/text_out.h"

namespace glyphray {

using Vec3 = std::array<double, 3>;

// An axis-aligned box in scene units.
struct Box3 {
  Vec3 low{};
  Vec3 high{};
};

struct CameraFrame {
  Vec3 location{};
  Vec3 lookAt{};
  double angle = 0;  // horizontal field of view, degrees
};

// A camera looking at `box` from in front, a little from the right and from
// above, as close as it can while every corner of the box stays inside the
// picture of aspect `width / height` with a margin around it.
CameraFrame frameBox(const Box3& box, double aspect);

// The text's extent: every character cell (X-size by Y-size pixels, one
// pixel deep) at its place, in scene units, with `scale` the glyphs' scale.
Box3 textBox(const TextLayout& layout, int xSize, int ySize, double scale);

struct PictureSize {
  int width = 800;
  int height = 300;
};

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
