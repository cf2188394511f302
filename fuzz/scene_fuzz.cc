// libFuzzer target for the scene file reader.
//
// The data is read as a scene file three times: from memory, through a file
// descriptor (the reader's block-wise path), and from memory line by line
// through the general checks alone. All readings must end alike: the same
// facts (every primitive's line, face, numbers' texts and values), or the
// same "FILE:LINE: ..." error; so the quick way through box face lines
// accepts exactly what the general checks accept. Every fact must hold what
// the reader promises: numbers with text, glyphs opened before their
// primitives and closed after, box and square triangles in pairs, one kind
// of primitive per file. Then the glyphs the file gives are laid out and
// built into a solid, whose triangles must name vertices of their own
// piece. Any violation aborts, which libFuzzer reports as a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/tool_error.h"
#include "scene_file/scene_reader.h"
#include "solid/pixel_shapes.h"
#include "solid/solid_builder.h"
#include "text_model/layout.h"
#include "text_model/scene_glyphs.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Checks the facts and sums them up in a text both readings must share.
class Checker : public glyphray::SceneVisitor {
 public:
  void header(const glyphray::SceneHeader& header) override {
    require(header.ySize > 0 && header.ySize <= 255, "Y-size");
    require(header.charCount >= 1 && header.charCount <= 256, "count");
    trace_ += "H";
  }
  void glyphStart(const glyphray::GlyphStart& glyph) override {
    require(!open_, "glyph inside a glyph");
    require(glyph.code >= 0 && glyph.code <= 255, "code");
    open_ = true;
    trace_ += "G" + std::to_string(glyph.code);
  }
  void primitive(const glyphray::ScenePrimitive& primitive) override {
    require(open_, "primitive outside a glyph");
    if (kinds_ == 0) kind_ = primitive.kind;
    require(primitive.kind == kind_, "one kind per file");
    ++kinds_;
    int used = primitive.kind == glyphray::PrimitiveKind::kSphere ? 4
               : primitive.kind == glyphray::PrimitiveKind::kDot  ? 6
                                                                  : 9;
    for (int i = 0; i < used; ++i) {
      const glyphray::SceneNumber& n = primitive.number[static_cast<std::size_t>(i)];
      require(!n.text.empty() && n.text.size() <= 9 && std::isfinite(n.value), "number");
    }
    bool paired = primitive.kind == glyphray::PrimitiveKind::kSquare ||
                  primitive.kind == glyphray::PrimitiveKind::kBoxFace;
    if (paired) {
      require(primitive.secondOfPair == pairOpen_, "pairs");
      pairOpen_ = !pairOpen_;
    }
    trace_ += "p" + std::to_string(primitive.line) + ":" +
              std::to_string(static_cast<int>(primitive.face)) +
              (primitive.secondOfPair ? "s" : "f") + (primitive.scaleFirst ? "S" : "T");
    for (int i = 0; i < used; ++i) {
      const glyphray::SceneNumber& n = primitive.number[static_cast<std::size_t>(i)];
      char value[32];
      std::snprintf(value, sizeof value, "%.17g", n.value);
      trace_ += " " + std::string(n.text) + "=" + value;
    }
  }
  void glyphEnd(const glyphray::GlyphEnd& glyph) override {
    require(open_ && !pairOpen_, "glyph end");
    require(glyph.scale[0].value > 0, "scale");
    open_ = false;
    trace_ += "E";
  }
  void finish(const glyphray::SceneSummary& summary) override {
    require(!open_, "finish inside a glyph");
    require(summary.primitives == kinds_, "primitive count");
    trace_ += "F";
  }
  const std::string& trace() const { return trace_; }

 private:
  std::string trace_;
  bool open_ = false;
  bool pairOpen_ = false;
  long kinds_ = 0;
  glyphray::PrimitiveKind kind_ = glyphray::PrimitiveKind::kSphere;
};

// Reads `bytes` one way and returns its trace or its error.
template <typename Read>
std::string outcome(Read read) {
  Checker checker;
  try {
    read(checker);
  } catch (const glyphray::ToolError& error) {
    return std::string("error: ") + error.what();
  }
  return checker.trace();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = "fuzz.dat";

  std::string fromMemory =
      outcome([&](Checker& checker) { glyphray::readScene(bytes, name, checker); });

  const int fd = memfd_create("scene", MFD_CLOEXEC);
  require(fd >= 0, "memfd");
  require(write(fd, data, size) == static_cast<ssize_t>(size), "write");
  require(lseek(fd, 0, SEEK_SET) == 0, "seek");
  std::string fromFile = outcome([&](Checker& checker) { glyphray::readScene(fd, name, checker); });
  close(fd);
  require(fromMemory == fromFile, "both readings alike");
  std::string lineByLine = outcome([&](Checker& checker) {
    glyphray::readScene(bytes, name, checker, glyphray::SceneReading::kLineByLine);
  });
  require(fromMemory == lineByLine, "quick and line-by-line readings alike");

  // The solid of a short text from the glyphs the file gives, as a run with
  // -o x.stl: any refusal is a ToolError, and every triangle it builds
  // names vertices its piece has.
  try {
    const std::vector<glyphray::TextLine> lines = glyphray::splitText("A\xC3\xA9\n!", "TEXT");
    glyphray::SceneGlyphs glyphs(name, glyphray::codesInEitherCharset(lines),
                                 glyphray::Charset::kCp437);
    glyphray::readScene(bytes, name, glyphs);
    glyphray::LayoutOptions options;
    options.mode = glyphs.mode();
    const glyphray::Layout layout = glyphray::layOut(lines, glyphs, options);
    struct Checked : glyphray::MeshSink {
      void add(glyphray::Part, const glyphray::MeshPiece& piece) override {
        for (const auto& t : piece.triangles) {
          for (std::uint32_t v : t) require(v < piece.vertices.size(), "vertex in its piece");
        }
      }
    } sink;
    if (layout.model.mode == glyphray::PixelMode::kBoxes) {
      glyphray::buildSolidText(layout.model, {}, sink);
    } else {
      glyphray::buildPixelShapes(layout.model, {}, sink);
    }
  } catch (const glyphray::ToolError&) {
  }
  return 0;
}
