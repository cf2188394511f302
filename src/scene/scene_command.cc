/*
 * Turns the parsed command line into output files and an exit status. Looks and TEXT are settled
 * first, then a temporary is opened for each output, and only then are the glyphs taken from a
 * font or from a scene file, whose one reading also feeds the includes. Both ways end in one
 * layout; meshes and outlines are built from it first, then scenes, pictures and glTF. The fan-out
 * classes let several writers share one reading or one build. Errors travel as exceptions up to
 * the entry point, which turns them into a message and a status.
 */
#include "scene/scene_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/tool_error.h"
#include "export/glb_writer.h"
#include "export/obj_writer.h"
#include "export/part_colours.h"
#include "export/stl_writer.h"
#include "export/svg_writer.h"
#include "export/threemf_writer.h"
#include "font_import/font_import.h"
#include "font_import/unicode_font.h"
#include "platform/output_group.h"
#include "platform/replacing_file.h"
#include "render/looks.h"
#include "render/pov_picture_scene.h"
#include "render/povray_runner.h"
#include "scene/pov_glyph_writer.h"
#include "scene/scene_options.h"
#include "scene/text_out.h"
#include "scene_file/scene_reader.h"
#include "solid/pixel_shapes.h"
#include "solid/solid_builder.h"
#include "text_model/font_glyphs.h"
#include "text_model/layout.h"
#include "text_model/scene_glyphs.h"

namespace glyphray {
namespace {

// The most TEXT may hold, from a file or standard input.
constexpr std::size_t kLargestText = std::size_t{16} << 20;

// A warning leaves the exit status alone. The message is escaped before the newline is added, so
// the line's own end is not escaped with it; font names and TEXT in messages may hold control
// characters.
void warn(const std::string& message) {
  std::fputs(("glyphscene: warning: " + escapeForDisplay(message) + "\n").c_str(), stderr);
}

// Calls every visitor in turn: several outputs share one reading.
class FanOut : public SceneVisitor {
 public:
  // Keeps only the address, so the visitor must outlive the reading. Visitors are called in the
  // order they were added.
  void add(SceneVisitor& visitor) { visitors_.push_back(&visitor); }
  void header(const SceneHeader& header) override {
    for (SceneVisitor* v : visitors_) v->header(header);
  }
  void glyphStart(const GlyphStart& glyph) override {
    for (SceneVisitor* v : visitors_) v->glyphStart(glyph);
  }
  void primitive(const ScenePrimitive& primitive) override {
    for (SceneVisitor* v : visitors_) v->primitive(primitive);
  }
  // Each visitor gets the same pointer and count: the run is passed on whole, not split into
  // single primitive() calls.
  void primitives(const ScenePrimitive* run, std::size_t count) override {
    for (SceneVisitor* v : visitors_) v->primitives(run, count);
  }
  void boxFaces(const BoxFaceLine* run, std::size_t count) override {
    for (SceneVisitor* v : visitors_) v->boxFaces(run, count);
  }
  void glyphEnd(const GlyphEnd& glyph) override {
    for (SceneVisitor* v : visitors_) v->glyphEnd(glyph);
  }
  void finish(const SceneSummary& summary) override {
    for (SceneVisitor* v : visitors_) v->finish(summary);
  }

 private:
  std::vector<SceneVisitor*> visitors_;
};

// Hands each piece to every mesh writer: the solid is built once.
class MeshFanOut : public MeshSink, public OutlineSink {
 public:
  std::vector<MeshSink*> meshes;
  // Kept apart from the meshes because an SVG writer takes only rings. When this is empty, run()
  // passes no outline sink to the builder.
  std::vector<OutlineSink*> outlines;
  void add(Part part, const MeshPiece& piece) override {
    for (MeshSink* sink : meshes) sink->add(part, piece);
  }
  void ring(Part part, const std::vector<Point2>& ring) override {
    for (OutlineSink* sink : outlines) sink->ring(part, ring);
  }
};

// Gathers pieces into one, for the plate of a picture.
class MeshGather : public MeshSink {
 public:
  explicit MeshGather(bool textToo) : textToo_(textToo) {}
  void add(Part part, const MeshPiece& piece) override {
    // Raised letters are placed glyph by glyph elsewhere, so their plate leaves the text pieces
    // out. An engraved plate takes both parts.
    if (part == Part::kText && !textToo_) return;
    // Triangles count vertices from the start of their own piece, so they are shifted by what was
    // gathered before. The base must be taken ahead of the insert: after a first piece of 8
    // vertices, the next piece's triangle {0, 1, 2} becomes {8, 9, 10}.
    const auto base = static_cast<std::uint32_t>(all.vertices.size());
    all.vertices.insert(all.vertices.end(), piece.vertices.begin(), piece.vertices.end());
    for (const auto& t : piece.triangles)
      all.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  }
  MeshPiece all;

 private:
  bool textToo_;
};

// The whole of `path` ("-": standard input), as TEXT.
std::string readText(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string shown = standardInput ? "standard input" : path;
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(path, errno));
  // Closes the file on every way out, exceptions included, but leaves standard input open, since
  // this function did not open it.
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) close(fd);
    }
  } closer{fd, !standardInput};
  std::string text;
  std::string block(1 << 16, '\0');
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    // A signal can interrupt a read before any byte arrives; that is no error, and the same read
    // is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(describeFileError(shown, errno));
    if (got == 0) return text;
    text.append(block.data(), static_cast<std::size_t>(got));
    // Tested after each block, so that endless input stops soon after the limit: the text held can
    // pass 16 MiB by less than one 64 KiB block before this throws.
    if (text.size() > kLargestText) {
      throw ToolError(shown + ": more text than glyphscene takes (" +
                      std::to_string(kLargestText >> 20) + " MiB)");
    }
  }
}

// Copies the file at `from` into `to`, a block at a time.
void copyInto(const std::string& from, ReplacingFile& to) {
  const int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(from, errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  std::string block(1 << 16, '\0');
  for (;;) {
    // A short read is normal and only its `got` bytes are passed on; 0 marks the end of the file.
    // An empty file therefore writes nothing to `to`.
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(describeFileError(from, errno));
    if (got == 0) return;
    to.write(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
}

// Settles the looks before any input is read. An empty string counts as not given and leaves the
// default of Looks, so --color "" changes nothing. An unknown colour throws UsageError, which ends
// in status 2 like a mistake found while parsing.
Looks looksOf(const LookOptions& given) {
  Looks looks;
  // Builds the error and leaves the throw to the caller, so that each failing branch visibly ends
  // there.
  auto usage = [](const char* option, const std::string& value, std::string_view choices) {
    return UsageError(std::string(option) + " takes " + std::string(choices) + ", not '" + value +
                      "'");
  };
  if (!given.color.empty()) {
    std::optional<Rgb> color = parseColor(given.color);
    if (!color) throw usage("--color", given.color, kColorChoices);
    looks.text = *color;
  }
  if (!given.plateColor.empty()) {
    std::optional<Rgb> color = parseColor(given.plateColor);
    if (!color) throw usage("--plate-color", given.plateColor, kColorChoices);
    looks.plate = *color;
  }
  if (!given.background.empty()) {
    std::optional<Background> background = parseBackground(given.background);
    if (!background) {
      throw usage("--background", given.background,
                  std::string(kColorChoices) + ", or transparent");
    }
    looks.background = *background;
  }
  // These three are dereferenced without a test because parseSceneOptions lets only its listed
  // words through. A word added to a list there must also be known to the parser used here.
  if (!given.floor.empty()) looks.floor = *parseFloor(given.floor);
  if (!given.view.empty()) looks.view = *parseView(given.view);
  if (!given.quality.empty()) looks.quality = *parseQuality(given.quality);
  return looks;
}

// A linear-light colour as the sRGB bytes files outside POV-Ray take.
Srgb srgbOf(const Rgb& color) {
  // The sRGB curve: a straight line near black, a power above it. Linear 0.5 gives 1.055 * 0.749 -
  // 0.055 = 0.735, which times 255 rounds to 188; linear 0.001 gives 0.0129, so 3. The clamp keeps
  // components outside 0 to 1 within a byte.
  auto part = [](double linear) {
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return {part(color.red), part(color.green), part(color.blue)};
}

// Lines of TEXT, wrapped as asked; nothing when no output shows a text.
std::optional<std::vector<TextLine>> textLines(const SceneOptions& options) {
  std::optional<std::vector<TextLine>> lines;
  // At most one of the two sources is set, because parseSceneOptions refuses TEXT given twice. The
  // second argument of splitText names the source.
  if (options.text) lines = splitText(*options.text, "TEXT");
  if (options.textFile) {
    lines = splitText(readText(*options.textFile),
                      *options.textFile == "-" ? "standard input" : *options.textFile);
  }
  // --wrap takes at least 1, so 0 can stand for no wrapping.
  if (lines && options.layout.wrapColumns > 0) {
    lines = wrapLines(*lines, options.layout.wrapColumns);
  }
  return lines;
}

// An input named as an output would be replaced by what is made of it.
void checkNames(const SceneOptions& options) {
  std::vector<std::string> inputs;
  if (options.scene) inputs.push_back(*options.scene);
  if (options.font) inputs.push_back(*options.font);
  // Standard input has no name that an output could replace, so "-" is left out.
  if (options.textFile && *options.textFile != "-") inputs.push_back(*options.textFile);
  for (const Output& output : options.outputs) {
    for (const std::string& input : inputs) {
      // Equal strings settle the plain case; namesSameOutput is asked about names spelled
      // differently. This has to run before the temporaries are opened and long before the commit.
      if (output.path == input || namesSameOutput(output.path, input)) {
        throw ToolError(output.path + ": is an input of this run; it is only read, never written");
      }
    }
  }
}

// SVG belongs here because its outline comes out of the same build as the meshes.
bool isMeshKind(OutKind kind) {
  return kind == OutKind::kStl || kind == OutKind::kObj || kind == OutKind::kThreeMf ||
         kind == OutKind::kSvg;
}

// Carries out one run, in an order that matters: checks that need no glyphs come first, then the
// temporaries, the glyphs and layout, the shape checks that need the layout, the writers, and the
// commit. Returns 0 or throws; the caller makes the status from the exception.
int run(const SceneOptions& options) {
  const Looks looks = looksOf(options.looks);
  const std::optional<std::vector<TextLine>> lines = textLines(options);
  checkNames(options);
  // POV-Ray looked up once, by absolute path; when it is missing, the
  // picture fails before any output changes.
  std::string povray;
  for (const Output& output : options.outputs) {
    if (output.kind == OutKind::kPicture) povray = findPovray().value_or("");
  }

  // Every output's temporary first, so that one that cannot be written
  // fails before any work; they replace their files together at the end.
  OutputGroup group;
  // files[i] belongs to options.outputs[i] throughout, so the loops below share one index. The
  // pointers are held across later add() calls, which relies on the group keeping its files in
  // place.
  std::vector<ReplacingFile*> files;
  for (const Output& output : options.outputs) files.push_back(&group.add(output.path));

  Layout layout;
  std::string fontName;
  if (options.font) {
    fontName = *options.font;
    UnicodeFontOptions fontOptions;
    fontOptions.size = options.size;
    fontOptions.charset = options.charset;
    std::unique_ptr<UnicodeFont> font =
        openUnicodeFont(readFontFile(*options.font), *options.font, fontOptions);
    FontGlyphs glyphs(*font);
    // `lines` is set here: with --font, parseSceneOptions refuses includes and asks for a text
    // with every other kind, and at least one output is required. The font and its glyphs end with
    // this branch; later steps work from layout and fontName.
    layout = layOut(*lines, glyphs, options.layout);
  } else {
    fontName = *options.scene;
    const int fd = open(options.scene->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(describeFileError(*options.scene, errno));
    struct Closer {
      int fd;
      ~Closer() { close(fd); }
    } closer{fd};
    // Stays empty without a text, when the run writes only includes and no glyph has to be kept
    // for a layout.
    std::bitset<256> wanted;
    if (lines) {
      // Called for the error it throws; the codes themselves are not used here.
      codesOf(*lines, options.charset);  // every character without a code, named at once
      wanted = codesInEitherCharset(*lines);
    }
    SceneGlyphs glyphs(*options.scene, wanted, options.charset);
    FanOut fanOut;
    fanOut.add(glyphs);
    // Each include writer refers to its TextOut, so the TextOuts are declared first and destroyed
    // last. Both are on the heap, which keeps those references good while the vectors grow.
    std::vector<std::unique_ptr<TextOut>> includeOuts;
    std::vector<std::unique_ptr<PovIncludeWriter>> includes;
    for (std::size_t i = 0; i < options.outputs.size(); ++i) {
      if (options.outputs[i].kind != OutKind::kInclude) continue;
      includeOuts.push_back(std::make_unique<TextOut>(*files[i]));
      includes.push_back(
          std::make_unique<PovIncludeWriter>(*includeOuts.back(), baseNameOf(*options.scene)));
      fanOut.add(*includes.back());
    }
    // One pass over the file feeds the glyph store and every include. glyphs.mode() and the layout
    // below depend on it having finished.
    readScene(fd, *options.scene, fanOut);
    for (auto& out : includeOuts) out->drain();
    if (lines) {
      LayoutOptions layoutOptions = options.layout;
      // The scene file decides what a pixel becomes; parseSceneOptions refuses --mode without
      // --font, so no wish of the user is overridden here.
      layoutOptions.mode = glyphs.mode();
      layout = layOut(*lines, glyphs, layoutOptions);
      // Set after layOut, since that assignment replaces the whole layout, model included.
      layout.model.dotsScaledFirst = glyphs.dotsScaledFirst();
      const std::string hint = charsetHint(layout, glyphs, options.charset);
      if (!layout.missing.empty() && !hint.empty()) {
        warn(missingGlyphWarning(layout, fontName) + "; " + hint);
        // The glyphs have just been reported together with the hint. Clearing the list keeps the
        // general warning below from naming them again.
        layout.missing.clear();
      }
    }
  }
  if (lines) {
    const std::string missing = missingGlyphWarning(layout, fontName);
    if (!missing.empty()) warn(missing);
  }
  const TextModel& model = layout.model;
  // False for a text of blanks alone, which has a layout but nothing to build.
  const bool anyLit = lines && !model.litBox().empty();

  SolidOptions solid;
  solid.upright = options.shape.upright;
  // 0 stands for "not given" and cannot come from the user, as --depth must be more than 0.
  solid.depthMm = options.shape.depthMm.value_or(0);
  solid.plateMm = options.shape.plateMm;
  solid.marginMm = options.shape.marginMm;
  solid.holeMm = options.shape.holeMm;
  solid.engrave = options.shape.engrave;
  // pixelMm comes from the layout, so there is nothing to check against without a text.
  if (lines) {
    if (std::optional<std::string> problem = problemWith(solid, model.pixelMm)) {
      throw ToolError(*problem);
    }
  }
  const bool boxes = model.mode == PixelMode::kBoxes;
  // Testing the plate covers all three options, because parseSceneOptions refuses --hole and
  // --engrave without --plate.
  if (!boxes && (solid.plateMm > 0)) {
    throw ToolError("--plate, --hole and --engrave shape solids of boxes; this text is in " +
                    std::string(model.mode == PixelMode::kSpheres ? "spheres"
                                : model.mode == PixelMode::kDots  ? "dots"
                                                                  : "squares"));
  }

  // Meshes and outlines: one build, every writer fed as it goes.
  const PartColours colours{srgbOf(looks.text), srgbOf(looks.plate)};
  std::vector<std::unique_ptr<StlWriter>> stls;
  std::vector<std::unique_ptr<ObjWriter>> objs;
  std::vector<std::unique_ptr<ThreeMfWriter>> threeMfs;
  std::vector<std::unique_ptr<SvgWriter>> svgs;
  // Two sinks because there may be two builds. With --plate, "-o a.stl -o b.3mf" feeds the STL
  // from a joined solid and the 3MF from separate parts; without a plate both hang on `fan` and
  // one build serves them. The sinks hold plain pointers; the vectors above own the writers.
  MeshFanOut fan;
  MeshFanOut separate;
  bool anyMesh = false;
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    switch (options.outputs[i].kind) {
      case OutKind::kStl:
        stls.push_back(std::make_unique<StlWriter>(*files[i]));
        fan.meshes.push_back(stls.back().get());
        break;
      case OutKind::kObj:
        // With a plate, pieces meet along edges: one vertex each point.
        objs.push_back(std::make_unique<ObjWriter>(*files[i], solid.plateMm > 0));
        fan.meshes.push_back(objs.back().get());
        break;
      case OutKind::kThreeMf:
        threeMfs.push_back(std::make_unique<ThreeMfWriter>(*files[i], colours, solid.plateMm > 0));
        // 3MF keeps text and plate as two objects, each closed on its own.
        (solid.plateMm > 0 ? separate.meshes : fan.meshes).push_back(threeMfs.back().get());
        break;
      case OutKind::kSvg:
        if (!boxes) {
          throw ToolError(options.outputs[i].path +
                          ": an outline is drawn of a solid of boxes (--mode boxes)");
        }
        svgs.push_back(std::make_unique<SvgWriter>(*files[i], colours));
        fan.outlines.push_back(svgs.back().get());
        break;
      default:
        break;
    }
    anyMesh = anyMesh || isMeshKind(options.outputs[i].kind);
  }
  if (anyMesh) {
    if (boxes) {
      // `fan` can be empty although a mesh was asked for, when the only one is a 3MF with a plate;
      // that build is then skipped.
      if (!fan.meshes.empty() || !fan.outlines.empty()) {
        buildSolidText(model, solid, fan, fan.outlines.empty() ? nullptr : &fan);
      }
      if (!separate.meshes.empty()) {
        SolidOptions parts = solid;
        parts.separateParts = true;
        buildSolidText(model, parts, separate);
      }
    } else {
      // Feeding `fan` is enough: a plate was refused above for these modes, so no writer hangs on
      // `separate`, and SVG was refused as well.
      buildPixelShapes(model, solid, fan);
      warn(std::string("a text in ") +
           (model.mode == PixelMode::kSpheres ? "spheres"
            : model.mode == PixelMode::kDots  ? "dots (0.01 pixel thick)"
                                              : "squares (without thickness)") +
           " is no solid that can be printed; --mode boxes makes one");
    }
    if (!anyLit) warn("TEXT shows no lit pixel: the meshes are empty");
    // The writers are finished only after both builds, when no more pieces can come.
    for (auto& w : stls) w->finish();
    for (auto& w : objs) w->finish();
    for (auto& w : threeMfs) w->finish();
    for (auto& w : svgs) w->finish();
  }

  // Scenes, pictures and glTF: each glyph's geometry once, copies placed.
  SolidOptions glyphOptions = solid;
  // The plate is made once, further down, so its options are cleared here; otherwise each glyph
  // could be built with a plate of its own. Glyphs and plate both stay flat, so that they fit
  // together.
  glyphOptions.upright = false;
  glyphOptions.plateMm = 0;
  glyphOptions.holeMm = 0;
  glyphOptions.engrave = false;
  // Captures by reference, so solid, model and glyphOptions must stay unchanged and alive until
  // the last scene is written.
  const GlyphSolid glyphSolid = [&](std::uint32_t index) -> MeshPiece {
    if (solid.engrave) return {};  // the letters are cuts in the plate
    const GlyphPixels& glyph = model.glyphs.at(index);
    if (model.mode == PixelMode::kSquares) return buildGlyphSquares(glyph, model.pixelMm);
    return buildGlyphSolid(glyph, model.pixelMm, glyphOptions);
  };
  // The plate lies under the letters, placed as they are: its top where
  // their faces start, or, engraved, its top level with the letters' faces.
  std::optional<MeshPiece> plate;
  if (solid.plateMm > 0 && anyLit) {
    SolidOptions flat = solid;
    flat.upright = false;
    MeshGather gather(solid.engrave);
    buildSolidText(model, flat, gather);
    const Point2 origin = solidOriginMm(model, flat);
    // Moves the plate from the builder's coordinates into those of the placed letters, and down by
    // its thickness. With --plate 2, a vertex at height 2 goes to 0 and one at height 0 goes to
    // -2.
    for (Point3& p : gather.all.vertices) {
      p = {p[0] + origin[0], p[1] + origin[1], p[2] - solid.plateMm};
    }
    plate = std::move(gather.all);
  }
  std::string title = lines ? "TEXT in " + baseNameOf(fontName) : "";
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    const OutKind kind = options.outputs[i].kind;
    // The other kinds are done by now: includes during the reading, meshes and outlines in the
    // build above.
    if (kind != OutKind::kScene && kind != OutKind::kPicture && kind != OutKind::kGlb) continue;
    if (kind == OutKind::kGlb) {
      GlbScene scene;
      scene.model = &model;
      scene.glyphSolid = glyphSolid;
      scene.plate = plate ? &*plate : nullptr;
      scene.textColor = looks.text;
      scene.plateColor = looks.plate;
      writeGlb(scene, [&](std::string_view bytes) { files[i]->write(bytes); });
      continue;
    }
    PictureScene scene;
    scene.model = &model;
    scene.glyphSolid = glyphSolid;
    scene.plate = plate ? &*plate : nullptr;
    scene.looks = looks;
    scene.size = {options.looks.width, options.looks.height};
    scene.title = title;
    if (kind == OutKind::kScene) {
      TextOut out(*files[i]);
      const PictureSceneReport report =
          writePictureScene(scene, [&](std::string_view text) { out.put(text); });
      out.drain();
      if (report.warning) warn(*report.warning);
      continue;
    }
    // POV-Ray takes file names in options that break at blanks and quotes,
    // so its two working files get names of safe characters only, beside
    // the picture; they go when the run ends.
    const std::string& path = options.outputs[i].path;
    ReplacingFile sceneFile(folderOf(path) + "/glyphscene-render", ".pov", path);
    {
      // The braces end the TextOut before the file is flushed and handed to POV-Ray.
      TextOut out(sceneFile);
      const PictureSceneReport report =
          writePictureScene(scene, [&](std::string_view text) { out.put(text); });
      out.drain();
      if (report.warning) warn(*report.warning);
    }
    // POV-Ray opens the scene by name as a separate process, so the text has to be in the file
    // before it starts.
    sceneFile.flush();
    ReplacingFile rendered(folderOf(path) + "/glyphscene-render", ".png", path);
    RenderJob job;
    job.folder = folderOf(path);
    job.sceneName = baseNameOf(sceneFile.temporaryPath());
    job.imageName = baseNameOf(rendered.temporaryPath());
    job.width = options.looks.width;
    job.height = options.looks.height;
    // Progress is shown only when standard error is a terminal, so that logs and pipes do not fill
    // with it.
    job.showProgress = isatty(STDERR_FILENO) != 0;
    job.shownName = path;
    job.program = povray;
    job.switches = povraySwitches(looks);
    renderWithPovray(job);
    // The finished image goes into the output's own temporary, which belongs to the group.
    // `rendered` does not, so the picture is put in place only together with the other outputs.
    copyInto(rendered.temporaryPath(), *files[i]);
  }
  // Must stay the last step that can fail: anything that throws earlier does so before an output
  // is replaced.
  group.commitAll();
  return 0;
}

}  // namespace

// Handlers are tried from top to bottom, so UsageError has to stay ahead of any base class of its
// own to keep its status 2. For --help and --version, parseSceneOptions ends the process and
// nothing returns here.
int runSceneCommand(int argc, char** argv) {
  try {
    const SceneOptions options = parseSceneOptions(argc, argv);
    return run(options);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "glyphscene: %s\n%s", escapeForDisplay(error.what()).c_str(), kSceneUsage);
    return 2;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "glyphscene: %s\n", escapeForDisplay(error.what(), true).c_str());
    return 1;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "glyphscene: %s\n", escapeForDisplay(error.what()).c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    // A fixed string: putting a message together could ask for memory again.
    std::fputs("glyphscene: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace glyphray
