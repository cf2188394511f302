// glyphscene's command line: the two ways in (a scene file written by
// glyphray, or a font), the text, how it is laid out, shaped and shown, and
// the outputs.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/charset.h"
#include "text_model/layout.h"

namespace glyphray {

enum class OutKind { kInclude, kScene, kPicture, kStl, kObj, kThreeMf, kSvg, kGlb };

struct Output {
  std::string path;
  OutKind kind;
};

// The solid's shape, in millimetres.
struct ShapeOptions {
  std::optional<double> depthMm;  // default: one pixel
  double plateMm = 0;             // 0: no plate
  double marginMm = 2;
  double holeMm = 0;  // 0: no hole
  bool engrave = false;
  bool upright = false;
};

// How the picture and the coloured outputs look: the words as given (empty
// for the default), checked when the options are read.
struct LookOptions {
  std::string color;
  std::string plateColor;
  std::string background;
  std::string floor;
  std::string view;
  std::string quality;
  int width = 800;  // picture size in pixels
  int height = 300;
};

struct SceneOptions {
  std::vector<Output> outputs;
  // One of the two ways in.
  std::optional<std::string> scene;  // SCENE.dat
  std::optional<std::string> font;   // --font FONT
  std::optional<unsigned> size;      // --size PX
  bool modeGiven = false;
  Charset charset = Charset::kCp437;
  // The text: TEXT on the command line or --text-file (- for standard input).
  std::optional<std::string> text;
  std::optional<std::string> textFile;
  LayoutOptions layout;
  ShapeOptions shape;
  LookOptions looks;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The help text --help prints.
extern const char* const kSceneUsage;

// Reads glyphscene's arguments. Prints the help or the version and exits
// for --help and --version; throws UsageError for anything else it cannot
// take (an unknown option, a bad value, the wrong arguments for the way in).
SceneOptions parseSceneOptions(int argc, char** argv);

// The largest --size taken: larger glyphs would make meshes of millions of
// triangles and pictures of nothing but one letter.
inline constexpr unsigned kLargestFontSize = 1024;

}  // namespace glyphray
