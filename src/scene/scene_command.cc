#include "scene/scene_command.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/tool_error.h"
#include "platform/replacing_file.h"
#include "scene/mesh_builder.h"
#include "scene/pov_glyph_writer.h"
#include "scene/pov_scene_writer.h"
#include "render/povray_runner.h"
#include "scene_file/scene_reader.h"
#include "scene/text_layout.h"
#include "scene/text_out.h"

#ifndef GLYPHRAY_PRODUCT
#define GLYPHRAY_PRODUCT "GLYPHRAY"
#endif
#ifndef GLYPHRAY_VERSION
#define GLYPHRAY_VERSION "unknown"
#endif

namespace glyphray {
namespace {

constexpr const char* kUsage =
    "Usage: glyphscene [options] SCENE.dat [TEXT] -o OUT [-o OUT ...]\n"
    "Turns a scene file written by glyphray into POV-Ray 3.7 files, a picture\n"
    "and meshes. The extension of each OUT says what is written; all of them\n"
    "come from one reading of SCENE.dat.\n"
    "  .inc  every character of the font as a POV-Ray include (no TEXT needed)\n"
    "  .pov  a POV-Ray scene showing TEXT, on its own\n"
    "  .png  the picture of that scene, rendered by POV-Ray (povray on PATH)\n"
    "  .stl  TEXT as a binary STL mesh, 1 unit = 1 mm\n"
    "  .obj  TEXT as a Wavefront OBJ mesh, 1 unit = 1 mm\n"
    "Options:\n"
    "  -o, --output OUT     write OUT (give it once per output)\n"
    "  -c, --charset NAME   the character each font code shows: cp437 (default)\n"
    "                       or latin1; TEXT's characters become codes through it\n"
    "  -W, --width PX       picture width in pixels (default 800)\n"
    "  -H, --height PX      picture height in pixels (default 300)\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "TEXT is UTF-8; a newline in it starts a new line of text.\n";

constexpr int kLargestPicture = 16384;

enum class OutKind { kInclude, kScene, kPicture, kStl, kObj };

struct Output {
  std::string path;
  OutKind kind;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::optional<OutKind> kindOf(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "inc") return OutKind::kInclude;
  if (extension == "pov") return OutKind::kScene;
  if (extension == "png") return OutKind::kPicture;
  if (extension == "stl") return OutKind::kStl;
  if (extension == "obj") return OutKind::kObj;
  return std::nullopt;
}

int pictureSide(const char* text, const char* option) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kLargestPicture) {
    throw UsageError(std::string(option) + " takes a number of pixels from 1 to " +
                     std::to_string(kLargestPicture) + ", not '" + text + "'");
  }
  return static_cast<int>(value);
}

struct Options {
  std::vector<Output> outputs;
  Charset charset = Charset::kCp437;
  PictureSize size;
  std::string scene;
  std::optional<std::string> text;
};

// Calls every visitor in turn: several outputs share one reading.
class FanOut : public SceneVisitor {
 public:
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

// The codes the scene file declares an object for.
class DeclaredCodes : public SceneVisitor {
 public:
  void primitives(const ScenePrimitive* /*run*/, std::size_t /*count*/) override {}
  void boxFaces(const BoxFaceLine* /*run*/, std::size_t /*count*/) override {}
  void glyphEnd(const GlyphEnd& glyph) override { codes.set(static_cast<std::size_t>(glyph.code)); }
  void finish(const SceneSummary& done) override { summary = done; }
  std::bitset<256> codes;
  SceneSummary summary;
};

void warn(const std::string& message) {
  std::fputs(("glyphscene: warning: " + message + "\n").c_str(), stderr);
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the file at `from` into `to`, a block at a time.
void copyInto(const std::string& from, ReplacingFile& to) {
  int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(from, errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  std::string block(1 << 16, '\0');
  for (;;) {
    ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(describeFileError(from, errno));
    if (got == 0) return;
    to.write(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
}

Options parseOptions(int argc, char** argv) {
  static const option kLong[] = {
      {"output", required_argument, nullptr, 'o'},
      {"charset", required_argument, nullptr, 'c'},
      {"width", required_argument, nullptr, 'W'},
      {"height", required_argument, nullptr, 'H'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  opterr = 0;
  optind = 1;
  int option = 0;
  while ((option = getopt_long(argc, argv, "o:c:W:H:hV", kLong, nullptr)) != -1) {
    switch (option) {
      case 'o': {
        std::optional<OutKind> kind = kindOf(optarg);
        if (!kind) {
          throw UsageError(std::string("cannot tell what to write to '") + optarg +
                           "': its name must end in .inc, .pov, .png, .stl or .obj");
        }
        options.outputs.push_back({optarg, *kind});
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
      case 'W':
        options.size.width = pictureSide(optarg, "--width");
        break;
      case 'H':
        options.size.height = pictureSide(optarg, "--height");
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        std::exit(0);
      case 'V':
        std::fputs("glyphscene (" GLYPHRAY_PRODUCT ") " GLYPHRAY_VERSION "\n", stdout);
        std::exit(0);
      default: {
        std::string shown = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                        : std::string(argv[optind - 1]);
        throw UsageError("unknown option or missing value: " + shown);
      }
    }
  }
  int left = argc - optind;
  if (left < 1) throw UsageError("no scene file given");
  if (left > 2) throw UsageError("too many arguments (TEXT with blanks needs quotes)");
  options.scene = argv[optind];
  if (left == 2) options.text = argv[optind + 1];
  if (options.outputs.empty()) throw UsageError("nothing to write: give at least one -o OUT");
  for (const Output& output : options.outputs) {
    if (output.kind != OutKind::kInclude && !options.text) {
      throw UsageError("'" + output.path + "' shows a text: give TEXT after the scene file");
    }
  }
  return options;
}

void checkNames(const Options& options) {
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    const std::string& path = options.outputs[i].path;
    if (path == options.scene || namesSameFile(path, options.scene)) {
      throw ToolError(path + ": is the scene file itself; it is only read, never written");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (path == options.outputs[j].path || namesSameFile(path, options.outputs[j].path)) {
        throw ToolError(path + ": named twice as an output");
      }
    }
  }
}

struct Picture {
  std::string path;
  std::unique_ptr<ReplacingFile> scene;  // the .pov POV-Ray reads, never committed
  std::unique_ptr<TextOut> sceneOut;
  std::unique_ptr<PovSceneWriter> writer;
};

int run(const Options& options) {
  std::optional<TextLayout> layout;
  if (options.text) layout = layOutText(*options.text, options.charset);
  static const TextLayout kNoText;  // an .inc alone needs no text
  const TextLayout& text = layout ? *layout : kNoText;
  checkNames(options);

  int fd = open(options.scene.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(options.scene, errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};

  FanOut fanOut;
  DeclaredCodes declared;
  fanOut.add(declared);
  std::vector<std::unique_ptr<ReplacingFile>> files;
  std::vector<std::unique_ptr<TextOut>> outs;
  std::vector<std::unique_ptr<SceneVisitor>> writers;
  std::vector<std::pair<ReplacingFile*, bool>> meshFiles;  // file, whether OBJ
  std::vector<Picture> pictures;
  std::unique_ptr<MeshCollector> meshes;
  const std::string sceneName = baseNameOf(options.scene);

  for (const Output& output : options.outputs) {
    switch (output.kind) {
      case OutKind::kInclude:
      case OutKind::kScene: {
        files.push_back(std::make_unique<ReplacingFile>(output.path));
        outs.push_back(std::make_unique<TextOut>(*files.back()));
        if (output.kind == OutKind::kInclude) {
          writers.push_back(std::make_unique<PovIncludeWriter>(*outs.back(), sceneName));
        } else {
          writers.push_back(
              std::make_unique<PovSceneWriter>(*outs.back(), text, options.size, sceneName));
        }
        fanOut.add(*writers.back());
        break;
      }
      case OutKind::kStl:
      case OutKind::kObj:
        files.push_back(std::make_unique<ReplacingFile>(output.path));
        meshFiles.push_back({files.back().get(), output.kind == OutKind::kObj});
        if (!meshes) {
          meshes = std::make_unique<MeshCollector>(text);
          fanOut.add(*meshes);
        }
        break;
      case OutKind::kPicture: {
        Picture picture;
        picture.path = output.path;
        // POV-Ray takes file names in options that break at blanks and
        // quotes, so its two files get names of safe characters only; they
        // are never committed, and go when the run ends.
        picture.scene = std::make_unique<ReplacingFile>(
            folderOf(output.path) + "/glyphscene-render", ".pov", output.path);
        picture.sceneOut = std::make_unique<TextOut>(*picture.scene);
        picture.writer =
            std::make_unique<PovSceneWriter>(*picture.sceneOut, text, options.size, sceneName);
        fanOut.add(*picture.writer);
        pictures.push_back(std::move(picture));
        break;
      }
    }
  }

  readScene(fd, options.scene, fanOut);

  if (layout) {
    std::bitset<256> warned;
    for (const PlacedCharacter& placed : text.characters) {
      if (declared.codes.test(placed.code) || warned.test(placed.code)) continue;
      warned.set(placed.code);
      warn(options.scene + " declares no " + objectNameOf(placed.code) + " for " +
           describeCharacter(placed.character) + "; it is left as a gap");
    }
  }

  if (meshes) {
    Mesh mesh = meshes->build();
    if (mesh.flat) {
      warn(options.scene +
           " is in square mode: the mesh is flat squares without thickness, "
           "not a solid that can be printed");
    }
    if (mesh.triangles.empty()) warn("TEXT shows no lit pixel: the mesh is empty");
    for (auto& [file, obj] : meshFiles) file->write(obj ? objText(mesh) : stlBytes(mesh));
  }
  for (auto& file : files) file->commit();

  // Pictures last: a missing or failing POV-Ray leaves every other output
  // written.
  for (Picture& picture : pictures) {
    picture.sceneOut->drain();
    picture.scene->flush();
    ReplacingFile rendered(folderOf(picture.path) + "/glyphscene-render", ".png", picture.path);
    RenderJob job;
    job.folder = folderOf(picture.path);
    job.sceneName = baseNameOf(picture.scene->temporaryPath());
    job.imageName = baseNameOf(rendered.temporaryPath());
    job.width = options.size.width;
    job.height = options.size.height;
    job.showProgress = isatty(STDERR_FILENO) != 0;
    job.shownName = picture.path;
    renderWithPovray(job);
    ReplacingFile image(picture.path);
    copyInto(rendered.temporaryPath(), image);
    image.commit();
  }
  return 0;
}

}  // namespace

int runSceneCommand(int argc, char** argv) {
  try {
    Options options = parseOptions(argc, argv);
    return run(options);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "glyphscene: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "glyphscene: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("glyphscene: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace glyphray
