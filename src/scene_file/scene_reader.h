// Reading a scene file (.dat) as glyphray writes it, one line at a time.
//
// The scene file is read strictly as the part of the keyword language that
// glyphray writes: two header comment lines, then one declared object per
// character with its primitive lines inside a union. Anything else stops the
// reading with a ToolError "FILE:LINE: what was expected". The reader keeps
// no more than two blocks of input, whatever the file's size, and hands each
// fact to a SceneVisitor as soon as its line is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glyphray {

// The numbers of the second header line, and the first line's count.
struct SceneHeader {
  int charCount = 0;  // characters the font announced (1 to 256)
  int firstCode = 0;
  int xSize = 0;
  int ySize = 0;  // never 0: a scene of Y-size 0 holds no characters
  int bytesPerChar = 0;
  std::string firstLine;  // the header lines as written, without line ends
  std::string secondLine;
};

// A number as a field of the scene file shows it: the text without the
// field's leading blanks (e.g. "-0.5", "12"), and its value.
struct SceneNumber {
  std::string_view text;
  double value = 0;
};

// Of a primitive's numbers, the first kPrimitiveTextReadable bytes from the
// start of each text may be read (the text and what the line holds after
// it; a text is at most 5 bytes), so that a writer may copy them in one
// fixed-size move.
inline constexpr std::size_t kPrimitiveTextReadable = 8;

// The primitive kind, which also tells the pixel mode of the whole file.
enum class PrimitiveKind : std::uint8_t {
  kSphere,   // SPHERE <x y 0> 0.5 END_SPHERE
  kSquare,   // one triangle of a flat square, z = 0
  kDot,      // QUADRIC Sphere with SCALE and TRANSLATE
  kBoxFace,  // one triangle of a box face, tagged {F} {B} {l} {t} {b}
};

enum class BoxFace : std::uint8_t { kNone, kFront, kBack, kSide, kUpper, kLower };

struct ScenePrimitive {
  PrimitiveKind kind = PrimitiveKind::kSphere;
  BoxFace face = BoxFace::kNone;
  // Spheres: number[0..2] the centre, number[3] the radius.
  // Triangles (squares and box faces): number[0..8] x, y, z of the three
  // corners in the order written.
  // Dots: number[0..2] the SCALE vector, number[3..5] the TRANSLATE vector;
  // scaleFirst tells which of the two the line applies first.
  std::array<SceneNumber, 9> number;
  bool scaleFirst = true;
  // Whether this triangle is the second of its pair (squares, box faces).
  bool secondOfPair = false;
  long line = 0;
};

// What a box face line's template fixes: the face, whether the line is the
// second triangle of its pair, and the z of its three corners.
struct BoxFaceShape {
  BoxFace face = BoxFace::kNone;
  bool secondOfPair = false;
  std::array<SceneNumber, 3> z;
};

// A box face line as the reader's quick way takes it: the ScenePrimitive
// (kind kBoxFace) it stands for, given by reference instead of by copies of
// its numbers, since box face lines are nearly all of a box-mode file. The
// shape and numbers live as long as the program, with
// kPrimitiveTextReadable bytes readable from each text as ever.
struct BoxFaceLine {
  const BoxFaceShape* shape = nullptr;
  std::array<const SceneNumber*, 6> xy{};  // x and y of the corners in the order written
  long line = 0;
};

// The ScenePrimitive that `line` stands for.
ScenePrimitive primitiveOf(const BoxFaceLine& line);

// The name of the object glyphray declares for `code` (its last byte):
// "Char_41".
std::string objectNameOf(int code);

// One declared object: DECLARE Char_XX = {c}.
struct GlyphStart {
  int code = 0;              // the code named by Char_XX, 0 to 255
  std::string_view name;     // "Char_41"
  std::string_view comment;  // "{A}", "{left-curly}" or empty
  long line = 0;
};

// The end of a declared object: its SCALE and COLOR.
struct GlyphEnd {
  int code = 0;
  std::array<SceneNumber, 3> scale;
  std::string_view color;  // "Red"
  long line = 0;
};

// What the whole file held, known once it is read.
struct SceneSummary {
  int glyphs = 0;  // declared objects
  long primitives = 0;
  bool anyPrimitive = false;
  PrimitiveKind kind = PrimitiveKind::kSphere;  // meaningful when anyPrimitive
};

// Receives the facts of a scene file in file order, each as soon as its line
// is read, or primitives as soon as a run of them is. Text views stay valid
// only during the call.
class SceneVisitor {
 public:
  virtual ~SceneVisitor() = default;
  virtual void header(const SceneHeader& /*header*/) {}
  virtual void glyphStart(const GlyphStart& /*glyph*/) {}
  virtual void primitive(const ScenePrimitive& /*primitive*/) {}
  // Primitives that follow one another in one glyph, in file order: what
  // primitive() takes one at a time, and by default passes to it.
  virtual void primitives(const ScenePrimitive* run, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) primitive(run[i]);
  }
  // Box face lines that follow one another in one glyph, as the quick way
  // reads them (see SceneReading): what primitives() takes, and by default
  // passes to it.
  virtual void boxFaces(const BoxFaceLine* run, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const ScenePrimitive primitive = primitiveOf(run[i]);
      primitives(&primitive, 1);
    }
  }
  virtual void glyphEnd(const GlyphEnd& /*glyph*/) {}
  virtual void finish(const SceneSummary& /*summary*/) {}
};

// How the reader goes through the lines: kQuick takes runs of box face
// lines through quicker checks of their own (and falls back to the general
// ones for any line they do not pass); kLineByLine takes every line through
// the general checks. Both accept the same files, report the same facts and
// fail with the same messages; kLineByLine is there to show that.
enum class SceneReading : std::uint8_t { kQuick, kLineByLine };

// Reads the scene file open on `fd` to its end, calling `visitor`; `name` is
// the file's name in messages. Throws ToolError on a read error or on any
// line glyphray would not have written there.
void readScene(int fd, const std::string& name, SceneVisitor& visitor,
               SceneReading reading = SceneReading::kQuick);

// The same for a scene held in memory.
void readScene(std::string_view bytes, const std::string& name, SceneVisitor& visitor,
               SceneReading reading = SceneReading::kQuick);

// The longest line the reader takes (a header line naming a long font file,
// say); a longer one is an error, so the reader's memory stays bounded.
inline constexpr std::size_t kMaxSceneLine = 1 << 16;

}  // namespace glyphray
