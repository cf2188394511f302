/*
 * Reads the program's arguments into one SceneOptions or throws UsageError. Numbers and fixed
 * words are checked as they are met, while rules that join several options wait until the whole
 * command line is read, since options may come in any order. What remains after the options is
 * TEXT, or a scene file and perhaps TEXT, depending on --font. The run leans on these checks: a
 * plate, hole or wrap width of 0 means not given, and an output that shows a text comes with one.
 */
#include "scene/scene_options.h"

#include <getopt.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#ifndef GLYPHRAY_VERSION
// Must be a quoted string, because --version joins it to its neighbours as adjacent literals.
#define GLYPHRAY_VERSION "unknown"
#endif

namespace glyphray {

// Printed to standard output by --help and to standard error after a usage error. It ends with its
// own newline, and neither place adds one. The defaults and words named here are plain text, so
// they have to be changed together with the code that sets or checks them.
const char* const kSceneUsage =
    "Usage: glyphscene --font FONT [--size PX] [options] TEXT -o OUT [-o OUT ...]\n"
    "       glyphscene --font FONT [--size PX] [options] --text-file FILE -o OUT ...\n"
    "       glyphscene [options] SCENE.dat [TEXT] -o OUT [-o OUT ...]\n"
    "Shows TEXT in 3-D: a picture, POV-Ray files, meshes for 3-D printers and\n"
    "cutters, and a model for browsers. The glyphs come straight from a font\n"
    "(PSF, BDF, PCF, Windows FON/FNT, TrueType/OpenType, GNU Unifont .hex;\n"
    "gzip-compressed or not) or from a scene file written by glyphray. Each OUT's\n"
    "extension says what is written; all come from one reading:\n"
    "  .png  a picture, rendered by POV-Ray (povray on PATH)\n"
    "  .pov  the POV-Ray scene of that picture\n"
    "  .stl  a binary STL mesh, millimetres     .obj  a Wavefront OBJ mesh\n"
    "  .3mf  a 3MF model, text and plate in their colours\n"
    "  .svg  the outline seen from above, in millimetres, for cutters\n"
    "  .glb  a binary glTF model for browsers and 3-D viewers\n"
    "  .inc  (scene file only) every character of the font as a POV-Ray include\n"
    "The way in:\n"
    "  -f, --font FONT        read the glyphs from FONT; TEXT is Unicode\n"
    "  -s, --size PX          pixel size of an outline font (required there), or\n"
    "                         the strike of a bitmap font\n"
    "  -m, --mode MODE        what each pixel becomes: boxes (default), spheres,\n"
    "                         dots or squares (a scene file has its own)\n"
    "  -c, --charset NAME     cp437 (default) or latin1: with a scene file, the\n"
    "                         one the glyphfont run that made the font used; with\n"
    "                         --font, only for fonts without a Unicode map\n"
    "  -t, --text-file FILE   take TEXT from FILE (UTF-8; - for standard input)\n"
    "Layout (pixels are the font's pixels):\n"
    "      --align WHERE      left, center (default) or right, for lines of\n"
    "                         different widths\n"
    "      --spacing PX       extra pixels between characters (may be negative)\n"
    "      --line-spacing PX  extra pixels between lines (may be negative)\n"
    "      --monospace        every character in the cell of the widest one used\n"
    "      --wrap COLUMNS     break lines longer than COLUMNS characters at blanks\n"
    "      --mirror           reflect the text left to right (stamps)\n"
    "Shape (millimetres):\n"
    "      --height MM        height of one line of the font (default 10)\n"
    "      --depth MM         how far letters rise or are cut (default one pixel)\n"
    "      --plate MM         a plate this thick under the letters\n"
    "      --margin MM        plate around the letters (default 2)\n"
    "      --hole MM          a round hole this wide in a tab at the plate's left\n"
    "      --engrave          cut the letters into the plate instead\n"
    "      --upright          stand the text up (meshes lie flat by default)\n"
    "Looks:\n"
    "      --color COLOR      the letters' colour: a POV-Ray colour name or #rrggbb\n"
    "      --plate-color COLOR\n"
    "      --background COLOR|transparent\n"
    "      --floor KIND       checker (default), plain or none\n"
    "      --view VIEW        angle (default), front or top\n"
    "      --quality LEVEL    draft, normal (default) or high\n"
    "  -W, --picture-width PX   picture width (default 800)\n"
    "  -H, --picture-height PX  picture height (default 300)\n"
    "  -o, --output OUT       write OUT (give it once per output)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "TEXT is UTF-8; a newline starts a new line: in a shell, $'line one\\nline two'.\n"
    "Outputs are written whole or not at all: if any fails, none is changed.\n";

namespace {

// The largest width and the largest height of a picture, in pixels; each side is checked on its
// own.
constexpr int kLargestPicture = 16384;

// Chooses the kind by the last extension alone, in any case: "a.stl.PNG" is a picture. Returns
// nothing for a name without a known extension; the caller's message lists the known ones and must
// follow this list.
std::optional<OutKind> kindOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: in "out.d/picture" the dot is at 3 and the
  // slash at 5, so the name has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  // tolower is defined only for EOF and unsigned char values, and bytes of a UTF-8 name may be
  // negative as char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "inc") return OutKind::kInclude;
  if (extension == "pov") return OutKind::kScene;
  if (extension == "png") return OutKind::kPicture;
  if (extension == "stl") return OutKind::kStl;
  if (extension == "obj") return OutKind::kObj;
  if (extension == "3mf") return OutKind::kThreeMf;
  if (extension == "svg") return OutKind::kSvg;
  if (extension == "glb") return OutKind::kGlb;
  return std::nullopt;
}

// A whole number written with digits only (and a leading '-' where `min` is
// negative), from `min` to `max`.
long wholeNumber(const char* text, const char* option, long min, long max) {
  std::string_view digits = text;
  // Where `min` is not negative, the '-' stays among the digits and fails the test below, so
  // "--size -3" is refused for its spelling. A '+' or a blank is refused the same way.
  const bool negative = min < 0 && !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  long value = 0;
  // A lone "-" has no digits left and is refused here.
  bool good = !digits.empty() && digits.size() <= 9;
  for (char c : digits) {
    if (c < '0' || c > '9') good = false;
    // Builds the value digit by digit; the sign is put back afterwards. "-12" with a negative
    // `min` runs 1, 12 and ends as -12.
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (!good || value < min || value > max) {
    throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max) + ", not '" + text + "'");
  }
  return value;
}

// A length in millimetres written as digits with at most one decimal point,
// from `min` to `max`; `above` makes `min` itself too small.
double millimetres(const char* text, const char* option, double min, double max,
                   bool above = false) {
  std::string_view digits = text;
  // Only digits and points pass, which keeps out other forms strtod would take, such as "1e3",
  // "0x10", "inf" and "nan".
  bool good = !digits.empty() && digits.size() <= 12;
  int points = 0;
  int figures = 0;
  for (char c : digits) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++figures;
    } else {
      good = false;
    }
  }
  // A bad spelling becomes -1, so the one range test below catches it too; this works because the
  // callers pass 0 as `min`, and would fail for a `min` of -1 or less. "2.5" and ".5" pass; "."
  // has no figure and "1.2.3" has two points, so both are refused.
  double value = good && points <= 1 && figures > 0 ? std::strtod(text, nullptr) : -1;
  // With `above`, 0 itself is refused. That leaves 0 free to mean "not given" for the plate and
  // the hole.
  if (value < min || value > max || (above && value <= min)) {
    char range[96];
    std::snprintf(range, sizeof range, "%s %g to %g", above ? "more than" : "from", min, max);
    throw UsageError(std::string(option) + " takes millimetres, " + range + ", not '" + text + "'");
  }
  return value;
}

// Returns the text only if it equals one of the words exactly, capitals included; otherwise throws
// with the whole list. A caller can therefore let its last choice stand without a test.
std::string word(const char* text, const char* option, std::initializer_list<const char*> words) {
  std::string list;
  for (const char* w : words) {
    // The string_view makes this compare the characters; two plain pointers would compare
    // addresses.
    if (std::string_view(text) == w) return text;
    if (!list.empty()) list += ", ";
    list += w;
  }
  throw UsageError(std::string(option) + " takes one of " + list + ", not '" + text + "'");
}

// Numbers for long options without a letter. They start at 256 so that they cannot meet a
// character code in the switch, and so that the error case can tell them from letters.
enum LongOnly {
  kAlign = 256,
  kSpacing,
  kLineSpacing,
  kMonospace,
  kWrap,
  kMirror,
  kHeight,
  kDepth,
  kPlate,
  kMargin,
  kHole,
  kEngrave,
  kUpright,
  kColor,
  kPlateColor,
  kBackground,
  kFloor,
  kView,
  kQuality,
  kPictureWidthLong,
};

}  // namespace

// Walks the options with getopt_long, then sorts out what is left and checks the combinations. An
// option given twice keeps its last value, except -o, which adds an output each time. Opens no
// file.
SceneOptions parseSceneOptions(int argc, char** argv) {
  // The third field is null in each row, so getopt_long returns the fourth: the letter shared with
  // the short option, or a LongOnly number. The row of zeros ends the table.
  static const option kLong[] = {
      {"output", required_argument, nullptr, 'o'},
      {"font", required_argument, nullptr, 'f'},
      {"size", required_argument, nullptr, 's'},
      {"mode", required_argument, nullptr, 'm'},
      {"charset", required_argument, nullptr, 'c'},
      {"text-file", required_argument, nullptr, 't'},
      {"align", required_argument, nullptr, kAlign},
      {"spacing", required_argument, nullptr, kSpacing},
      {"line-spacing", required_argument, nullptr, kLineSpacing},
      {"monospace", no_argument, nullptr, kMonospace},
      {"wrap", required_argument, nullptr, kWrap},
      {"mirror", no_argument, nullptr, kMirror},
      {"height", required_argument, nullptr, kHeight},
      {"depth", required_argument, nullptr, kDepth},
      {"plate", required_argument, nullptr, kPlate},
      {"margin", required_argument, nullptr, kMargin},
      {"hole", required_argument, nullptr, kHole},
      {"engrave", no_argument, nullptr, kEngrave},
      {"upright", no_argument, nullptr, kUpright},
      {"color", required_argument, nullptr, kColor},
      {"plate-color", required_argument, nullptr, kPlateColor},
      {"background", required_argument, nullptr, kBackground},
      {"floor", required_argument, nullptr, kFloor},
      {"view", required_argument, nullptr, kView},
      {"quality", required_argument, nullptr, kQuality},
      {"picture-width", required_argument, nullptr, 'W'},
      {"picture-height", required_argument, nullptr, 'H'},
      // The picture's width had this name before the text's sizes came.
      {"width", required_argument, nullptr, 'W'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  SceneOptions options;
  // Keeps getopt_long from printing messages of its own; the default case below reports the
  // mistake as a UsageError.
  opterr = 0;
  // getopt_long keeps its place in this global, so it is set back to the first argument for each
  // call.
  optind = 1;
  int option = 0;
  // A colon after a letter means that it takes a value. A short option has to be added here, in
  // the switch and, if it has a long name, in kLong.
  while ((option = getopt_long(argc, argv, "o:f:s:m:c:t:W:H:hV", kLong, nullptr)) != -1) {
    switch (option) {
      case 'o': {
        std::optional<OutKind> kind = kindOf(optarg);
        if (!kind) {
          throw UsageError(std::string("cannot tell what to write to '") + optarg +
                           "': its name must end in .png, .pov, .stl, .obj, .3mf, .svg, .glb "
                           "or .inc");
        }
        // Keeps the order given; the run pairs its files with the outputs by position.
        options.outputs.push_back({optarg, *kind});
        break;
      }
      case 'f':
        options.font = optarg;
        break;
      case 's':
        // The cast cannot lose anything, as the value is already between 1 and the largest font
        // size.
        options.size = static_cast<unsigned>(
            wholeNumber(optarg, "--size", 1, static_cast<long>(kLargestFontSize)));
        break;
      case 'm': {
        const std::string mode = word(optarg, "--mode", {"boxes", "spheres", "dots", "squares"});
        // The last branch needs no test: word() has let only these four through.
        options.layout.mode = mode == "boxes"     ? PixelMode::kBoxes
                              : mode == "spheres" ? PixelMode::kSpheres
                              : mode == "dots"    ? PixelMode::kDots
                                                  : PixelMode::kSquares;
        // Remembered apart from the mode, since asking for the default, boxes, could not be told
        // from asking for nothing. It lets --mode be refused with a scene file.
        options.modeGiven = true;
        break;
      }
      case 'c': {
        std::optional<Charset> charset = parseCharset(optarg);
        if (!charset) {
          throw UsageError(std::string("unknown charset '") + optarg + "' (cp437 or latin1)");
        }
        options.charset = *charset;
        break;
      }
      case 't':
        options.textFile = optarg;
        break;
      case kAlign: {
        const std::string align = word(optarg, "--align", {"left", "center", "right"});
        options.layout.align = align == "left"     ? Align::kLeft
                               : align == "center" ? Align::kCenter
                                                   : Align::kRight;
        break;
      }
      case kSpacing:
        // A separate "-2" after --spacing is taken as its value and not as an option, because the
        // option requires one.
        options.layout.spacing = static_cast<int>(wholeNumber(optarg, "--spacing", -1000, 1000));
        break;
      case kLineSpacing:
        options.layout.lineSpacing =
            static_cast<int>(wholeNumber(optarg, "--line-spacing", -1000, 1000));
        break;
      case kMonospace:
        options.layout.monospace = true;
        break;
      case kWrap:
        // Starts at 1 because 0 columns means no wrapping.
        options.layout.wrapColumns = static_cast<int>(wholeNumber(optarg, "--wrap", 1, 100000));
        break;
      case kMirror:
        options.layout.mirror = true;
        break;
      case kHeight:
        options.layout.heightMm = millimetres(optarg, "--height", 0, 10000, true);
        break;
      case kDepth:
        // Unset means one pixel deep, whose size in millimetres depends on the font and the
        // height.
        options.shape.depthMm = millimetres(optarg, "--depth", 0, 1000, true);
        break;
      case kPlate:
        options.shape.plateMm = millimetres(optarg, "--plate", 0, 1000, true);
        break;
      case kMargin:
        options.shape.marginMm = millimetres(optarg, "--margin", 0, 1000, true);
        break;
      case kHole:
        options.shape.holeMm = millimetres(optarg, "--hole", 0, 1000, true);
        break;
      case kEngrave:
        options.shape.engrave = true;
        break;
      case kUpright:
        options.shape.upright = true;
        break;
      case kColor:
        // The colours are stored as typed. looksOf checks them later and throws UsageError as
        // well, so a wrong name still ends with the usage text and status 2.
        options.looks.color = optarg;
        break;
      case kPlateColor:
        options.looks.plateColor = optarg;
        break;
      case kBackground:
        options.looks.background = optarg;
        break;
      case kFloor:
        options.looks.floor = word(optarg, "--floor", {"checker", "plain", "none"});
        break;
      case kView:
        options.looks.view = word(optarg, "--view", {"angle", "front", "top"});
        break;
      case kQuality:
        options.looks.quality = word(optarg, "--quality", {"draft", "normal", "high"});
        break;
      case 'W':
        options.looks.width =
            static_cast<int>(wholeNumber(optarg, "--picture-width", 1, kLargestPicture));
        break;
      case 'H':
        options.looks.height =
            static_cast<int>(wholeNumber(optarg, "--picture-height", 1, kLargestPicture));
        break;
      case 'h':
        std::fputs(kSceneUsage, stdout);
        // Ends the process in the middle of parsing, before anything is opened. Options are
        // handled in order, so a mistake ahead of -h is reported instead of the help.
        std::exit(0);
      case 'V':
        std::fputs("glyphscene (GLYPHRAY) " GLYPHRAY_VERSION "\n", stdout);
        std::exit(0);
      default: {
        // A letter in optopt is shown as "-x". For an unknown long option optopt is 0, and for a
        // long-only option without its value it is 256 or more; both are shown as typed, from the
        // argument just passed. "--output" without a value shows as "-o", since they share the
        // letter.
        std::string shown = optopt > 0 && optopt < 256
                                ? std::string("-") + static_cast<char>(optopt)
                                : std::string(argv[optind - 1]);
        throw UsageError("unknown option or missing value: " + shown);
      }
    }
  }

  // GNU getopt_long moves plain arguments behind the options, so these are the rest even if an
  // option came after them. Arguments after "--" count here too, which lets TEXT begin with a
  // dash.
  const int left = argc - optind;
  char** rest = argv + optind;
  if (options.font) {
    if (left > 1) throw UsageError("too many arguments (TEXT with blanks needs quotes)");
    // No argument is fine at this point, as the text may come from --text-file; a missing text is
    // caught with the outputs below.
    if (left == 1) options.text = rest[0];
  } else {
    if (left < 1) throw UsageError("no font and no scene file given: use --font FONT or SCENE.dat");
    if (left > 2) throw UsageError("too many arguments (TEXT with blanks needs quotes)");
    // Without a font the first argument is the scene file, so a TEXT typed alone is taken for its
    // name.
    options.scene = rest[0];
    if (left == 2) options.text = rest[1];
    if (options.modeGiven) {
      throw UsageError("--mode goes with --font: a scene file keeps the mode glyphray gave it");
    }
    if (options.size) throw UsageError("--size goes with --font");
  }
  if (options.text && options.textFile) {
    throw UsageError("TEXT given twice: on the command line and as --text-file");
  }
  if (options.outputs.empty()) throw UsageError("nothing to write: give at least one -o OUT");
  // Asks whether a text was given, not whether it holds anything: an empty TEXT in quotes counts
  // as given.
  const bool anyText = options.text || options.textFile;
  // After this loop, a run with --font has a text for certain, and a run without any text writes
  // only includes. The run uses its lines unchecked on the strength of that.
  for (const Output& output : options.outputs) {
    if (output.kind == OutKind::kInclude) {
      if (options.font) {
        throw UsageError("'" + output.path +
                         "' holds a scene file's whole font: it comes from SCENE.dat, not --font");
      }
    } else if (!anyText) {
      throw UsageError("'" + output.path + "' shows a text: give TEXT" +
                       (options.font ? "" : " after the scene file") + " or --text-file");
    }
  }
  const ShapeOptions& shape = options.shape;
  if (shape.holeMm > 0 && shape.plateMm == 0) throw UsageError("--hole needs --plate");
  if (shape.engrave && shape.plateMm == 0) throw UsageError("--engrave needs --plate");
  // Only a depth that was given can be compared here; the default of one pixel has no size in
  // millimetres yet. With --plate 2, --depth 1.9 passes and --depth 2 is refused, as it would cut
  // right through.
  if (shape.engrave && shape.depthMm && *shape.depthMm >= shape.plateMm) {
    throw UsageError("--engrave cuts --depth into the plate: --depth must be less than --plate");
  }
  return options;
}

}  // namespace glyphray
