/*
 * Reads a scene file strictly in order, checks each line against the exact text expected there and
 * reports what it finds to a SceneVisitor. Control runs from the two header lines through one
 * block per character to finish(), and the first line that does not fit ends the reading with a
 * ToolError that names its line. Primitive lines take one of two ways: a general one that matches
 * templates, and a quick one for runs of box face lines that falls back to the general one
 * whenever a check fails. Both ways share the line source, the primitive count and the state of
 * the open triangle pair, so they can alternate at any line.
 */
#include "scene_file/scene_reader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "scene_file/box_lines.h"
#include "scene_file/line_source.h"
#include "scene_file/line_template.h"

namespace glyphray {
namespace {

// The pixel modes a file can be in; each file uses one.
enum class Family { kNone, kSphere, kSquare, kDotScaleFirst, kDotTranslateFirst, kBox };

const char* familyName(Family family) {
  switch (family) {
    case Family::kSphere:
      return "sphere lines (SPHERE)";
    case Family::kSquare:
      return "square lines (TRIANGLE)";
    case Family::kDotScaleFirst:
      return "dot lines (QUADRIC Sphere SCALE ... TRANSLATE)";
    case Family::kDotTranslateFirst:
      return "dot lines (QUADRIC Sphere TRANSLATE ... SCALE)";
    case Family::kBox:
      return "box face lines ({F} {B} {l} {t} {b} TRIANGLE)";
    case Family::kNone:
      break;
  }
  return "no primitive lines";
}

// The comment glyphray writes after "DECLARE Char_XX = " for a code.
std::string commentFor(int code) {
  // Control codes get no comment, and neither do the same 32 codes with the high bit set: 128 to
  // 159 also give less than 32 here. Code 65 gives "{A}".
  if ((code & 127) < 32) return "";
  if (code == '{') return "{left-curly}";
  if (code == '}') return "{right-curly}";
  return std::string("{") + static_cast<char>(code) + "}";
}

// Holds the state of one pass over one input. It keeps references to the line source, the name and
// the visitor, so all three must outlive it, and run() is meant to be called once, since the
// counts and the family are not reset.
class Reader {
 public:
  Reader(LineSource& lines, const std::string& name, SceneVisitor& visitor, SceneReading reading)
      : lines_(lines),
        name_(name),
        visitor_(visitor),
        quick_(reading == SceneReading::kQuick && BoxLines::get().usable()) {}

  void run() {
    readHeader();
    std::string_view line;
    // Only here, between blocks, is the end of the input a normal end; inside the header or a
    // block nextLine() throws instead. The line taken by this loop is the empty one that precedes
    // each block, so readBlock() starts at the DECLARE line.
    while (lines_.next(line)) {
      if (!line.empty()) fail("an empty line before the next DECLARE, or the end of the file");
      readBlock();
    }
    visitor_.finish(summary_);
  }

 private:
  [[noreturn]] void fail(const std::string& expected) const {
    // number() counts the lines already taken, so this names the line just read. A caller must
    // therefore report a problem before it takes another line.
    throw ToolError(name_ + ":" + std::to_string(lines_.number()) + ": " + expected + " expected");
  }

  [[noreturn]] void failAt(const std::string& message) const {
    throw ToolError(name_ + ":" + std::to_string(lines_.number()) + ": " + message);
  }

  // The next line; `expected` says what it should be, for the message when
  // the file ends there.
  std::string_view nextLine(std::string_view expected) {
    std::string_view line;
    if (!lines_.next(line)) {
      throw ToolError(name_ + ":" + std::to_string(lines_.number() + 1) + ": the file ends where " +
                      std::string(expected) + " was expected");
    }
    return line;
  }

  void expectExactly(std::string_view wanted) {
    std::string_view line = nextLine(wanted);
    if (line != wanted) fail("\"" + std::string(wanted) + "\"");
  }

  [[noreturn]] void failOverflow(std::string_view marked, const std::string& why) const {
    failAt(
        "the number \"" + shown(marked) +
        "\" was too wide for its field (glyphray marks that with %), so its value is lost: " + why);
  }

  void readHeader() {
    std::string_view first = nextLine("the header line \"{'FONT.fnt' is ... }\"");
    // The line is a view into the input buffer, which taking the next line may replace, so it is
    // parsed and stored before the second header line is read.
    parseFirstHeaderLine(first);
    header_.firstLine = first;

    std::string_view second = nextLine("the header line \"{ X-size=...}\"");
    SceneNumber sizes[3];
    if (!kSizesLine.match(second, sizes)) {
      fail("the header line \"" + std::string(kSizesLine.pattern()) + "\"");
    }
    header_.xSize = static_cast<int>(sizes[0].value);
    header_.ySize = static_cast<int>(sizes[1].value);
    header_.bytesPerChar = static_cast<int>(sizes[2].value);
    header_.secondLine = second;
    // Each size is one byte of the font's header: a field the template
    // accepts but no byte gives (a sign, 256 and more) is not glyphray's.
    for (const SceneNumber& size : sizes) {
      if (size.value < 0 || size.value > 255) {
        failAt("a size from 0 to 255 (one byte of the font's header) expected");
      }
    }
    // Besides the reason in the message, readBlock() divides 10 by this size to get the expected
    // scale, so zero must not get past this point.
    if (header_.ySize == 0) {
      failAt(
          "Y-size 0: glyphray stops such a font before its first character, so the file "
          "declares nothing to show");
    }
    visitor_.header(header_);
  }

  // "{'NAME.fnt' is ####, bytes long, ### characters, starting  @ ### }".
  // The size field is only shown there and may carry the overflow marker
  // (any font of 10,000 bytes or more); the count and the first code are
  // checked against the blocks that follow.
  void parseFirstHeaderLine(std::string_view line) {
    static const LineTemplate tail(" bytes long, ### characters, starting  @ ### }");
    const std::string expected =
        "the header line \"{'FONT.fnt' is ####, bytes long, ### "
        "characters, starting  @ ### }\"";
    // The length check comes first because the cuts below subtract the tail's length from the
    // line's. The 4 covers the opening "{'" and leaves at least two more bytes for the name and
    // size.
    if (line.size() < 4 + tail.pattern().size() || line.substr(0, 2) != "{'") fail(expected);
    SceneNumber numbers[2];
    if (!tail.match(line.substr(line.size() - tail.pattern().size()), numbers)) fail(expected);
    std::string_view rest = line.substr(2, line.size() - 2 - tail.pattern().size());
    // The search runs from the right so that a font name which itself contains "' is " stays
    // whole; the last occurrence is the one before the size.
    std::size_t is = rest.rfind("' is ");
    if (is == std::string_view::npos) fail(expected);
    std::string_view size = rest.substr(is + 5);
    // Only the characters are checked, not their order, because the number is not used. A size
    // such as "%10000," passes.
    if (size.empty() || size.find_first_not_of(" 0123456789,%E+-") != std::string_view::npos) {
      fail(expected);
    }
    header_.charCount = static_cast<int>(numbers[0].value);
    header_.firstCode = static_cast<int>(numbers[1].value);
    // The three-character fields can hold values from -99 to 999, so both ends of each range need
    // a test.
    if (header_.charCount < 1 || header_.charCount > 256 || header_.firstCode < 0 ||
        header_.firstCode > 255) {
      failAt("a character count of 1 to 256 and a first code of 0 to 255 expected in the header");
    }
  }

  void readBlock() {
    // Codes are not read from the file but follow from the header: with a first code of 32, the
    // third block must be for code 34. The sum may pass 255, in which case names and reported
    // codes use its low eight bits.
    const int code = header_.firstCode + summary_.glyphs;
    if (summary_.glyphs == header_.charCount) {
      fail("the end of the file after the " + std::to_string(header_.charCount) +
           " characters the header announces,");
    }
    std::string name = objectNameOf(code);
    std::string declare = "DECLARE " + name + " = ";
    // Above 255 only codes whose comment is empty can go on: 256 to 287 are accepted and named
    // Char_00 to Char_1F, while 288 stops here.
    if ((code & 127) >= 32 && code > 255) {
      failAt(
          "a character code above 255 whose comment glyphray cannot write; the scene file "
          "is cut short");
    }
    declare += commentFor(code);
    std::string_view line = nextLine("\"" + shown(declare) + "\"");
    if (line != declare) {
      fail("\"" + shown(declare) + "\" (character " + std::to_string(summary_.glyphs + 1) +
           " of the font, code " + std::to_string(code) + ")");
    }
    GlyphStart start;
    start.code = code & 255;
    // The line equals the expected text by now, so fixed positions hold: "DECLARE " takes 8 bytes
    // and "Char_XX" the next 7. The comment, possibly empty, is whatever follows the "= ".
    start.name = std::string_view(line).substr(8, 7);
    start.comment = std::string_view(line).substr(declare.size() - commentFor(code).size());
    start.line = lines_.number();
    visitor_.glyphStart(start);

    expectExactly("   OBJECT");
    expectExactly("       UNION");
    for (;;) {
      // The family is unknown until one primitive has been read, so a file's first box line goes
      // through readPrimitive(). After that a run is tried before each general read, and
      // nextLine() then gets the first line the run did not take.
      if (family_ == Family::kBox && quick_) readBoxRun();
      line = nextLine("a primitive line or \"       END_UNION\"");
      if (line == "       END_UNION") break;
      readPrimitive(line);
    }
    // A pair may not span two characters. This check also guarantees that each block starts with
    // no pair open.
    if (pairOpen_) fail("the second triangle of the pair begun on the line before");

    GlyphEnd end;
    end.code = code & 255;
    line = nextLine("\"       SCALE <...>\"");
    if (!kScaleLine.match(line, end.scale.data())) {
      // Ten written with seven decimals needs 10 characters and the field has 9, so Y-size 1 gets
      // its own message; Y-size 2 gives 5.0000000, which fits.
      std::string_view marked = kScaleLine.overflowIn(line);
      if (!marked.empty()) {
        failOverflow(marked,
                     "the scale of a font of Y-size 1 (10) does not fit; convert a "
                     "font of Y-size 2 or more");
      }
      fail("\"" + std::string(kScaleLine.pattern()) + "\"");
    }
    const double scale = 10.0 / header_.ySize;
    for (const SceneNumber& number : end.scale) {
      // Rounding to seven decimals is off by at most 0.5e-7, and the limit leaves a little room
      // for floating point. For Y-size 6, 1.6666667 is about 0.33e-7 away and passes, while the
      // truncated 1.6666666 is about 0.67e-7 away and fails. Comparing texts keeps the three
      // components identical.
      if (number.text != end.scale[0].text || std::fabs(number.value - scale) > 0.6e-7) {
        failAt("the scale 10 / Y-size = " + std::to_string(scale) +
               " in all three components of SCALE expected");
      }
    }
    end.line = lines_.number();
    expectExactly("       COLOR Red");
    end.color = "Red";
    expectExactly("   END_OBJECT");
    visitor_.glyphEnd(end);
    // Counted only once the block is complete, because this count also selects the code of the
    // next block.
    ++summary_.glyphs;
  }

  void readPrimitive(std::string_view line) {
    // One primitive object for all lines: every field the visitor reads is
    // set anew, and clearing the whole object per line would cost more than
    // reading the line.
    ScenePrimitive& primitive = primitive_;
    primitive.line = lines_.number();
    primitive.secondOfPair = false;
    primitive.face = BoxFace::kNone;
    primitive.scaleFirst = true;
    Family family = Family::kNone;
    SceneNumber* fields = fields_.data();
    // The length test guarantees that the tag at index 5 exists when readBoxFace() looks at it.
    if (line.size() > 5 && line.substr(0, 5) == "    {") {
      family = Family::kBox;
      readBoxFace(line, primitive);
    } else if (kSphereLine.match(line, fields)) {
      family = Family::kSphere;
      primitive.kind = PrimitiveKind::kSphere;
      primitive.number[0] = fields[0];
      primitive.number[1] = fields[1];
      primitive.number[2] = kZero;
      primitive.number[3] = kPlusHalf;
    } else if (kSquareLine.match(line, fields)) {
      family = Family::kSquare;
      primitive.kind = PrimitiveKind::kSquare;
      // The line gives x and y only, so its six fields are spread over nine numbers: field pair 1,
      // at indexes 2 and 3, goes to numbers 3 and 4, and number 5 is the fixed zero z.
      for (std::size_t corner = 0; corner < 3; ++corner) {
        primitive.number[corner * 3] = fields[corner * 2];
        primitive.number[corner * 3 + 1] = fields[corner * 2 + 1];
        primitive.number[corner * 3 + 2] = kZero;
      }
      checkPair(primitive, BoxFace::kNone, false);
    } else if (kDotScaleFirstLine.match(line, fields) ||
               kDotTranslateFirstLine.match(line, fields)) {
      // Ten blanks and "QUADRIC Sphere " fill the first 25 bytes in both dot templates, so the
      // word at 25 tells which one matched.
      bool scaleFirst = line.compare(25, 5, "SCALE") == 0;
      family = scaleFirst ? Family::kDotScaleFirst : Family::kDotTranslateFirst;
      primitive.kind = PrimitiveKind::kDot;
      primitive.scaleFirst = scaleFirst;
      // The scale goes into numbers 0 to 2 and the position into 3 to 5 whatever their order in
      // the line; scaleFirst alone records that order.
      primitive.number[0] = kPlusHalf;
      primitive.number[1] = kPlusHalf;
      primitive.number[2] = kHundredth;
      primitive.number[3] = fields[0];
      primitive.number[4] = fields[1];
      primitive.number[5] = kZero;
    } else {
      // No template matched, so the line is an error either way; this pass only looks for an
      // overflow marker that allows a more helpful message.
      for (const LineTemplate* known :
           {&kSphereLine, &kSquareLine, &kDotScaleFirstLine, &kDotTranslateFirstLine}) {
        std::string_view marked = known->overflowIn(line);
        if (!marked.empty()) {
          failOverflow(marked,
                       "sphere and dot lines hold coordinates up to 99; convert the "
                       "font in box or square mode, or a narrower font");
        }
      }
      fail(
          "a primitive line as glyphray writes it (SPHERE, TRIANGLE, QUADRIC Sphere or a "
          "box face) or \"       END_UNION\"");
    }
    // The first primitive fixes the family for the whole file, across characters, and its line
    // number is kept for the message about a later line of another family.
    if (family_ == Family::kNone) {
      family_ = family;
      familyLine_ = lines_.number();
      summary_.anyPrimitive = true;
      summary_.kind = primitive.kind;
    } else if (family != family_) {
      fail(std::string(familyName(family_)) + " like the file's first primitive line (line " +
           std::to_string(familyLine_) + ")");
    }
    ++summary_.primitives;
    visitor_.primitive(primitive);
  }

  void readBoxFace(std::string_view line, ScenePrimitive& primitive) {
    SceneNumber* fields = fields_.data();
    // The tag picks the template, or the two of a face whose triangles
    // differ only in their fixed z values.
    std::size_t first = 0;
    std::size_t count = 2;
    // These indexes follow the order of boxTemplates(). An unknown tag leaves count at 0, so the
    // loop is skipped and the general failure below applies.
    switch (line[5]) {
      case 'F':
        count = 1;
        break;
      case 'B':
        first = 1;
        count = 1;
        break;
      case 'l':
        first = 2;
        break;
      case 't':
        first = 4;
        break;
      case 'b':
        first = 6;
        break;
      default:
        count = 0;
    }
    for (std::size_t i = first; i < first + count; ++i) {
      const BoxTemplate& box = boxTemplates()[i];
      if (!box.line.match(line, fields)) continue;
      primitive.kind = PrimitiveKind::kBoxFace;
      primitive.face = box.face;
      for (std::size_t corner = 0; corner < 3; ++corner) {
        primitive.number[corner * 3] = fields[corner * 2];
        primitive.number[corner * 3 + 1] = fields[corner * 2 + 1];
        primitive.number[corner * 3 + 2] = box.z[corner];
      }
      checkPair(primitive, box.face, box.second);
      return;
    }
    fail(
        "a box face line \"    {F}   TRIANGLE <###.# ###.# -0.5> ... END_TRIANGLE\" as "
        "glyphray writes it");
  }

  // A triangle of a pair (see unitSquareShape): `second` is known from the
  // line's fixed z values where the two lines differ in them ({l} {t} {b}),
  // else from the order.
  void checkPair(ScenePrimitive& primitive, BoxFace face, bool second) {
    int h[6];
    bool onGrid = true;
    for (std::size_t corner = 0; corner < 3; ++corner) {
      for (std::size_t axis = 0; axis < 2; ++axis) {
        // Pixel corners lie at x.5, so twice the value must be an odd integer: 3.5 gives 7 and
        // passes, 3.0 gives 6 and fails as even, 3.2 gives 6.4 and fails as not whole. Working in
        // integers makes the later comparisons exact.
        double twice = primitive.number[corner * 3 + axis].value * 2;
        int value = static_cast<int>(twice);
        onGrid = onGrid && value == twice && (value & 1) != 0;
        h[corner * 2 + axis] = value;
      }
    }
    if (!onGrid) fail("corner coordinates on the pixel grid (halves: x.5)");
    const bool planar = face == BoxFace::kNone || face == BoxFace::kFront || face == BoxFace::kBack;
    // Both lines of a planar pair have the same fixed z values, so the only clue is whether a pair
    // is open.
    if (planar) second = pairOpen_;
    if (!unitSquareShape(face, second, h))
      fail("the corners of one triangle of a unit square face");
    if (!pairs(face, second, h)) {
      fail(second ? "the first triangle of a face before its second"
                  : "the second triangle of the pair begun on the line before");
    }
    primitive.secondOfPair = second;
  }

  // Takes a triangle of shape known good into the open pair; false (and
  // nothing changed) when it does not pair.
  bool pairs(BoxFace face, bool second, const int* h) {
    if (second) {
      // Comparing the first corner is enough: the shape is already verified, and both triangles of
      // a face reach their second corner by the same offset, so that corner agrees too.
      if (!pairOpen_ || pairFace_ != face || pairX_ != h[0] || pairY_ != h[1]) return false;
      pairOpen_ = false;
    } else {
      if (pairOpen_) return false;
      pairOpen_ = true;
      pairFace_ = face;
      pairX_ = h[0];
      pairY_ = h[1];
    }
    return true;
  }

  // Reads the box face lines that follow while they pass BoxLines' checks
  // and the input already read holds them, and hands them on in runs;
  // leaves the first other line, and any line whose checks fail, to the
  // general way.
  void readBoxRun() {
    const BoxLines& box = BoxLines::get();
    std::size_t count = 0;
    while (readBoxLine(box, run_[count])) {
      // Handing over a full array and starting again keeps the index within run_: 70 lines arrive
      // as 32, 32 and 6. The remainder is delivered before returning, so the visitor still sees
      // the lines in file order.
      if (++count == run_.size()) {
        visitor_.boxFaces(run_.data(), count);
        count = 0;
      }
    }
    if (count > 0) visitor_.boxFaces(run_.data(), count);
  }

  // The next line as a box face into `face`, when it passes; false (and
  // nothing read, though `face` may have changed) otherwise.
  bool readBoxLine(const BoxLines& box, BoxFaceLine& face) {
    const std::string_view rest = lines_.buffered();
    // Two bytes beyond the text are required so that a CR LF can be examined without reading past
    // the buffer. A line cut by the end of a block fails here and is completed by the general way,
    // which refills the buffer.
    if (rest.size() < BoxLines::kLength + 2) return false;
    const char* const p = rest.data();
    std::size_t step = BoxLines::kLength + 1;
    if (p[BoxLines::kLength] == '\r') {
      if (p[BoxLines::kLength + 1] != '\n') return false;
      ++step;
    } else if (p[BoxLines::kLength] != '\n') {
      return false;
    }
    // The tag alone does not separate the two triangles of a side, upper or lower face, so a
    // second byte of the line is used as well.
    const BoxLines::Template* t = box.pick(p[5], p[BoxLines::kSplitAt]);
    if (t == nullptr || !BoxLines::literalMatch(p, *t)) return false;
    const bool second = t->planar ? pairOpen_ : t->second;
    const std::array<std::uint8_t, 4>& steps = t->step[second];
    // Only the first corner is converted to numbers. The comparison below checks these two fields
    // as well as the other four, so a badly written field cannot pass on the strength of its
    // conversion.
    const int h[2] = {box.halves(p + BoxLines::kCornerAt[0]),
                      box.halves(p + BoxLines::kCornerAt[1])};
    // Four texts serve the six fields: x and y, and a unit on from each.
    const BoxLines::Text* const xs[2] = {&box.text(h[0]), &box.text(h[0] + 2)};
    const BoxLines::Text* const ys[2] = {&box.text(h[1]), &box.text(h[1] + 2)};
    // Each later corner is either at the first corner's coordinate or one unit on, as steps says.
    // If x starts at "  3.5", h[0] is 7 and the only other x text allowed is that of 9, "  4.5".
    // This takes the place of unitSquareShape() on the quick way.
    const BoxLines::Text* const texts[BoxLines::kCorners] = {
        xs[0], ys[0], xs[steps[0]], ys[steps[1]], xs[steps[2]], ys[steps[3]]};
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < BoxLines::kCorners; ++i) {
      // Differences are gathered with OR and tested once after the loop, so a single wrong byte in
      // any field leaves differ nonzero.
      differ |= (BoxLines::load(p + BoxLines::kCornerAt[i]) & box.fieldMask()) ^ texts[i]->field;
      face.xy[i] = &texts[i]->number;
    }
    // The order of the two tests matters: pairs() changes the open pair, so it may run only when
    // the text is known to match. Otherwise the general way would meet the same line with the pair
    // state already altered.
    if (differ != 0 || !pairs(t->face, second, h)) return false;

    // The line is taken only after the last check, which leaves a refused line in place for
    // nextLine(). skipLine() also advances the line number, so face.line is read after it.
    lines_.skipLine(step);
    face.line = lines_.number();
    face.shape = &t->facts[second];
    ++summary_.primitives;
    return true;
  }

  LineSource& lines_;
  const std::string& name_;
  SceneVisitor& visitor_;
  const bool quick_;  // box face lines through readBoxRun()
  SceneHeader header_;
  SceneSummary summary_;
  Family family_ = Family::kNone;
  long familyLine_ = 0;
  ScenePrimitive primitive_;
  std::array<BoxFaceLine, 32> run_;  // box face lines on their way to the visitor
  std::array<SceneNumber, 6> fields_;
  // Shared by both ways of reading, so a pair may begin in one and end in the other. The face and
  // the first corner below, in halves, have a meaning only while this is true.
  bool pairOpen_ = false;
  BoxFace pairFace_ = BoxFace::kNone;
  int pairX_ = 0;
  int pairY_ = 0;
};

}  // namespace

// Only the low eight bits count, so 65 and 321 both give "Char_41".
std::string objectNameOf(int code) {
  return std::string("Char_") + kHexDigits[(code >> 4) & 15] + kHexDigits[code & 15];
}

// Expands the compact form of the quick way into what readPrimitive() would report for the same
// line. The coordinates are reached through pointers, which must still be valid, and are copied
// into the result.
ScenePrimitive primitiveOf(const BoxFaceLine& line) {
  ScenePrimitive primitive;
  primitive.kind = PrimitiveKind::kBoxFace;
  primitive.face = line.shape->face;
  primitive.secondOfPair = line.shape->secondOfPair;
  primitive.line = line.line;
  for (std::size_t corner = 0; corner < 3; ++corner) {
    primitive.number[corner * 3] = *line.xy[corner * 2];
    primitive.number[corner * 3 + 1] = *line.xy[corner * 2 + 1];
    primitive.number[corner * 3 + 2] = line.shape->z[corner];
  }
  return primitive;
}

// The visitor is called while reading goes on, so when a ToolError is thrown it may already have
// received the header and earlier characters.
void readScene(int fd, const std::string& name, SceneVisitor& visitor, SceneReading reading) {
  LineSource lines(fd, name);
  Reader(lines, name, visitor, reading).run();
}

// The whole input counts as one buffer here, so no run of box lines is interrupted by a block's
// end. The bytes must stay in place for the duration of the call.
void readScene(std::string_view bytes, const std::string& name, SceneVisitor& visitor,
               SceneReading reading) {
  LineSource lines(bytes, name);
  Reader(lines, name, visitor, reading).run();
}

}  // namespace glyphray
