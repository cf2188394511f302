#include "scene_file/scene_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/tool_error.h"
#include "scene/scene_test_support.h"

namespace glyphray {
namespace {

using scene_test::joinLines;
using scene_test::linesOf;
using scene_test::sampleScene;

// Everything the reader reports, kept as plain values (the primitives'
// text views only while the scene text lives).
struct Recorder : SceneVisitor {
  SceneHeader head;
  std::vector<int> codes;
  std::vector<std::string> comments;
  std::vector<ScenePrimitive> primitives;
  std::vector<std::vector<std::string>> texts;  // each primitive's number texts
  std::vector<double> scales;
  SceneSummary summary;
  long quickLines = 0;  // primitives that came as box face lines read the quick way

  void header(const SceneHeader& h) override { head = h; }
  void glyphStart(const GlyphStart& g) override {
    codes.push_back(g.code);
    comments.emplace_back(g.comment);
  }
  void primitive(const ScenePrimitive& p) override {
    primitives.push_back(p);
    std::vector<std::string> numbers;
    for (const SceneNumber& n : p.number) numbers.emplace_back(n.text);
    texts.push_back(numbers);
  }
  void boxFaces(const BoxFaceLine* run, std::size_t count) override {
    quickLines += static_cast<long>(count);
    SceneVisitor::boxFaces(run, count);
  }
  void glyphEnd(const GlyphEnd& g) override { scales.push_back(g.scale[0].value); }
  void finish(const SceneSummary& s) override { summary = s; }
};

Recorder readText(const std::string& text, SceneReading reading = SceneReading::kQuick) {
  Recorder recorder;
  readScene(std::string_view(text), "s.dat", recorder, reading);
  return recorder;
}

// The message of the error reading `text` gives, or "" when it reads.
std::string errorOf(const std::string& text, SceneReading reading = SceneReading::kQuick) {
  try {
    readText(text, reading);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

// The primitive lines of a glyphray scene file, counted apart from the
// reader: those between UNION and END_UNION.
long primitiveLines(const std::string& text) {
  long count = 0;
  bool inside = false;
  for (const std::string& line : linesOf(text)) {
    if (line == "       END_UNION") inside = false;
    if (inside) ++count;
    if (line == "       UNION") inside = true;
  }
  return count;
}

TEST(SceneReaderTest, ReadsEveryModeOfTheSampleScenes) {
  const PrimitiveKind kinds[] = {PrimitiveKind::kSphere, PrimitiveKind::kSquare,
                                 PrimitiveKind::kDot, PrimitiveKind::kBoxFace};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    const std::string text = sampleScene(mode);
    Recorder r = readText(text);
    EXPECT_EQ(r.head.xSize, 8);
    EXPECT_EQ(r.head.ySize, 8);
    EXPECT_EQ(r.head.charCount, 6);
    EXPECT_EQ(r.head.firstCode, 65);
    EXPECT_EQ(r.codes, (std::vector<int>{0x41, 0x42, 0x43, 0x44, 0x45, 0x46}));
    EXPECT_EQ(r.comments.front(), "{A}");
    EXPECT_EQ(r.summary.glyphs, 6);
    EXPECT_EQ(r.summary.primitives, primitiveLines(text));
    EXPECT_EQ(static_cast<long>(r.primitives.size()), primitiveLines(text));
    EXPECT_EQ(r.summary.kind, kinds[mode]);
    for (double scale : r.scales) EXPECT_EQ(scale, 1.25);
  }
}

TEST(SceneReaderTest, GivesEachPrimitivesNumbersAsWritten) {
  // The first primitive line of A in each mode.
  Recorder spheres = readText(sampleScene(0));  // "SPHERE < 4  7 0> 0.5"
  EXPECT_EQ(spheres.texts[0], (std::vector<std::string>{"4", "7", "0", "0.5", "", "", "", "", ""}));
  EXPECT_EQ(spheres.primitives[0].number[0].value, 4);

  Recorder dots =
      readText(sampleScene(2));  // "QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE< 4  7 0>"
  EXPECT_TRUE(dots.primitives[0].scaleFirst);
  EXPECT_EQ(dots.texts[0],
            (std::vector<std::string>{"0.5", "0.5", "0.01", "4", "7", "0", "", "", ""}));

  Recorder boxes =
      readText(sampleScene(3));  // "{l} TRIANGLE <  3.5   6.5 -0.5> <  3.5   7.5  0.5> ..."
  EXPECT_EQ(boxes.primitives[0].face, BoxFace::kSide);
  EXPECT_FALSE(boxes.primitives[0].secondOfPair);
  EXPECT_TRUE(boxes.primitives[1].secondOfPair);
  EXPECT_EQ(boxes.texts[0], (std::vector<std::string>{"3.5", "6.5", "-0.5", "3.5", "7.5", "0.5",
                                                      "3.5", "7.5", "-0.5"}));
  EXPECT_EQ(boxes.primitives[0].number[8].value, -0.5);
}

TEST(SceneReaderTest, TakesDotsInEitherOrderAndUnixLineEnds) {
  std::string text = sampleScene(2);
  // Older glyphray runs wrote the move before the scaling.
  std::vector<std::string> lines = linesOf(text);
  lines[6] = "          QUADRIC Sphere TRANSLATE< 4  7 0> SCALE<0.5 0.5 0.01> END_QUADRIC";
  EXPECT_NE(errorOf(joinLines(lines))
                .find("s.dat:8: dot lines (QUADRIC Sphere TRANSLATE ... SCALE) like the file's "
                      "first primitive line (line 7) expected"),
            std::string::npos)
      << "one file, one order: " << errorOf(joinLines(lines));
  for (std::string& line : lines) {
    const std::string scaleFirst = "SCALE<0.5 0.5 0.01> TRANSLATE<";
    std::size_t at = line.find(scaleFirst);
    if (at != std::string::npos) {
      std::string xy = line.substr(at + scaleFirst.size(), 7);
      line = line.substr(0, at) + "TRANSLATE<" + xy + "> SCALE<0.5 0.5 0.01> END_QUADRIC";
    }
  }
  Recorder r = readText(joinLines(lines));
  EXPECT_FALSE(r.primitives[0].scaleFirst);
  EXPECT_EQ(r.texts[0][3], "4");

  std::string unix;
  for (const std::string& line : linesOf(sampleScene(3))) unix += line + "\n";
  EXPECT_EQ(readText(unix).summary.primitives, primitiveLines(sampleScene(3)));
}

// One line of a sample scene replaced (or removed, for an empty
// replacement marked "-"), and the message that must result.
struct BadLine {
  int mode;
  int line;  // 1-based
  std::string replacement;
  std::string message;  // "s.dat:LINE: ..." must contain it
};

TEST(SceneReaderTest, NamesTheLineAndWhatWasExpected) {
  const std::vector<BadLine> cases = {
      {0, 1, "{'SAMPLE.fnt' is 55 bytes }", "s.dat:1: the header line"},
      {0, 1, "{'SAMPLE.fnt' is    55 bytes long,   6 characters, starting  @  -1 }",
       "s.dat:1: a character count of 1 to 256 and a first code of 0 to 255"},
      {0, 2, "{                     X-size=  8 , Y-size=  0 ,   8 bytes/char }",
       "s.dat:2: Y-size 0"},
      {0, 2, "{ X-size=8, Y-size=8 }", "s.dat:2: the header line"},
      {0, 2, "{                     X-size=  8 , Y-size= -2 ,   8 bytes/char }",
       "s.dat:2: a size from 0 to 255"},
      {0, 2, "{                     X-size=256 , Y-size=  8 ,   8 bytes/char }",
       "s.dat:2: a size from 0 to 255"},
      {0, 3, "x", "s.dat:3: an empty line"},
      {0, 4, "DECLARE Char_42 = {B}", "s.dat:4: \"DECLARE Char_41 = {A}\" (character 1"},
      {0, 5, "   OBJECT ", "s.dat:5: \"   OBJECT\" expected"},
      {0, 7, "          SPHERE <%100  7 0> 0.5 END_SPHERE",
       "s.dat:7: the number \"%100\" was too wide"},
      {0, 7, "          SPHERE < 4  7 0> 0.6 END_SPHERE", "s.dat:7: a primitive line"},
      {0, 7, "          SPHERE < 4 07 0> 0.5 END_SPHERE", "s.dat:7: a primitive line"},
      {0, 8, "          TRIANGLE <  3.5   6.5 0> <  4.5   7.5 0> <  4.5   6.5 0> END_TRIANGLE",
       "s.dat:8: sphere lines (SPHERE) like the file's first primitive line (line 7) expected"},
      {0, 42, "       SCALE <%10.0000000 %10.0000000 %10.0000000>", "Y-size 1"},
      {0, 42, "       SCALE <1.2500001 1.2500001 1.2500001>", "s.dat:42: the scale 10 / Y-size"},
      {0, 43, "       COLOR Blue", "s.dat:43: \"       COLOR Red\" expected"},
      {1, 7, "          TRIANGLE <  3.5   6.5 0> <  4.5   7.5 0> <  3.5   7.5 0> END_TRIANGLE",
       "s.dat:7: the corners of one triangle"},
      {3, 8, "-", "s.dat:8: the second triangle of the pair"},
      {3, 7,
       "    {l}   TRIANGLE <  3.5   6.5 -0.5> <  3.5   7.5  0.5> <  3.5   6.6  0.5> END_TRIANGLE",
       "s.dat:7: "},
      {3, 7,
       "    {l}   TRIANGLE <  4.5   6.5 -0.5> <  4.5   7.5  0.5> <  4.5   6.5  0.5> END_TRIANGLE",
       "s.dat:7: the first triangle of a face before its second"},
      {3, 7,
       "    {x}   TRIANGLE <  3.5   6.5 -0.5> <  3.5   7.5  0.5> <  3.5   6.5  0.5> END_TRIANGLE",
       "s.dat:7: a box face line"},
  };
  for (const BadLine& bad : cases) {
    SCOPED_TRACE(bad.message);
    std::vector<std::string> lines = linesOf(sampleScene(bad.mode));
    ASSERT_LE(bad.line, static_cast<int>(lines.size()));
    if (bad.replacement == "-") {
      lines.erase(lines.begin() + (bad.line - 1));
    } else {
      lines[static_cast<std::size_t>(bad.line - 1)] = bad.replacement;
    }
    EXPECT_NE(errorOf(joinLines(lines)).find(bad.message), std::string::npos)
        << errorOf(joinLines(lines));
  }
}

TEST(SceneReaderTest, RefusesFilesCutShortOrRunningOn) {
  const std::string text = sampleScene(0);
  // Cut after a block's UNION line (line 6): the primitive or END_UNION
  // that should follow is missing.
  std::size_t cut = 0;
  for (int i = 0; i < 6; ++i) cut = text.find("\r\n", cut) + 2;
  EXPECT_NE(errorOf(text.substr(0, cut)).find("s.dat:7: the file ends where a primitive line"),
            std::string::npos)
      << errorOf(text.substr(0, cut));
  // glyphray's header says 6 characters; a seventh block is not its output.
  std::string more = text + "\r\nDECLARE Char_47 = {G}\r\n";
  EXPECT_NE(errorOf(more).find("the end of the file after the 6 characters"), std::string::npos)
      << errorOf(more);
  // A line past the reader's limit.
  EXPECT_NE(errorOf(text + std::string(kMaxSceneLine + 10, 'x')).find("a line of at most"),
            std::string::npos);
  // The header alone (a run stopped before its first character) is a scene
  // without characters.
  std::vector<std::string> lines = linesOf(text);
  Recorder r = readText(lines[0] + "\r\n" + lines[1] + "\r\n");
  EXPECT_EQ(r.summary.glyphs, 0);
  EXPECT_NE(errorOf("").find("s.dat:1: the file ends where the header line"), std::string::npos);
}

TEST(SceneReaderTest, ReadsAFileDescriptorInBlocks) {
  // The sample scene repeated into a file larger than one read block.
  const std::string text = sampleScene(3);
  std::vector<std::string> lines = linesOf(text);
  std::string big = lines[0] + "\r\n" + lines[1] + "\r\n";
  std::string body = text.substr(big.size());
  // Header: 256 characters from code 0; each block a copy of A's under its
  // own code.
  big = "{'SAMPLE.fnt' is 2,055 bytes long, 256 characters, starting  @   0 }\r\n" + lines[1] +
        "\r\n";
  std::string blockA = body.substr(0, body.find("\r\n\r\nDECLARE Char_42") + 2);
  for (int code = 0; code < 256; ++code) {
    std::string block = blockA;
    char name[8];
    std::snprintf(name, sizeof name, "%02X", code);
    std::string comment = (code & 127) < 32 ? ""
                          : code == '{'     ? "{left-curly}"
                          : code == '}'     ? "{right-curly}"
                                            : std::string("{") + static_cast<char>(code) + "}";
    block.replace(block.find("Char_41 = {A}"), 13, std::string("Char_") + name + " = " + comment);
    big += block;
  }
  ASSERT_GT(big.size(), 2u << 20);
  const int fd = posix_test::memoryFile(big);
  Recorder r;
  readScene(fd, "big.dat", r);
  close(fd);
  EXPECT_EQ(r.summary.glyphs, 256);
  EXPECT_EQ(r.summary.primitives,
            256 * primitiveLines(text.substr(0, text.find("DECLARE Char_42"))));
}

// A box face line as glyphray writes it: the corners of a first or second
// triangle of the face `tag` over the unit square at (x, y).
std::string boxLine(char tag, bool second, double x, double y) {
  struct Corner {
    double dx, dy;
    const char* z;
  };
  std::vector<Corner> corners;
  switch (tag) {
    case 'F':
    case 'B': {
      const char* z = tag == 'F' ? "-0.5" : " 0.5";
      corners = {{0, 0, z}, {1, 1, z}, {second ? 0.0 : 1.0, second ? 1.0 : 0.0, z}};
      break;
    }
    case 'l':
      corners = {{0, 0, "-0.5"}, {0, 1, " 0.5"}, {0, second ? 0.0 : 1.0, second ? " 0.5" : "-0.5"}};
      break;
    default:  // 't', 'b'
      corners = {{0, 0, " 0.5"}, {1, 0, "-0.5"}, {second ? 1.0 : 0.0, 0, second ? " 0.5" : "-0.5"}};
  }
  std::string line = std::string("    {") + tag + "}   TRIANGLE";
  for (const Corner& corner : corners) {
    char text[40];
    std::snprintf(text, sizeof text, " <%5.1f %5.1f %s>", x + corner.dx, y + corner.dy, corner.z);
    line += text;
  }
  return line + " END_TRIANGLE";
}

// Sample A of the box-mode scene with its faces replaced by pairs of every
// face at corners of every width a field shows, negative ones included.
std::vector<std::string> wideBoxScene() {
  std::vector<std::string> lines = linesOf(sampleScene(3));
  std::vector<std::string> faces;
  const double corners[][2] = {{0.5, 6.5},     {-10.5, -0.5}, {-1.5, 98.5},
                               {254.5, -99.5}, {997.5, 3.5},  {9.5, 10.5}};
  for (const auto& corner : corners) {
    for (char tag : {'l', 't', 'F', 'B', 'b'}) {
      faces.push_back(boxLine(tag, false, corner[0], corner[1]));
      faces.push_back(boxLine(tag, true, corner[0], corner[1]));
    }
  }
  // Lines 7 to the END_UNION of A are its faces.
  auto first = lines.begin() + 6;
  auto last = std::find(first, lines.end(), "       END_UNION");
  lines.erase(first, last);
  lines.insert(lines.begin() + 6, faces.begin(), faces.end());
  return lines;
}

// Everything a reading reports, as text, or its error.
std::string factsOf(const std::string& text, SceneReading reading) {
  try {
    Recorder r = readText(text, reading);
    std::string facts;
    for (std::size_t i = 0; i < r.primitives.size(); ++i) {
      const ScenePrimitive& p = r.primitives[i];
      facts += std::to_string(p.line) + " " + std::to_string(static_cast<int>(p.kind)) +
               std::to_string(static_cast<int>(p.face)) + (p.secondOfPair ? "s" : "f");
      for (std::size_t n = 0; n < p.number.size(); ++n) {
        facts += " " + r.texts[i][n] + "=" + std::to_string(p.number[n].value);
      }
      facts += "\n";
    }
    return facts + "glyphs " + std::to_string(r.summary.glyphs) + " primitives " +
           std::to_string(r.summary.primitives);
  } catch (const ToolError& error) {
    return error.what();
  }
}

TEST(SceneReaderTest, QuickBoxLinesReadAsTheGeneralChecksReadThem) {
  const std::vector<std::string> lines = wideBoxScene();
  const std::string text = joinLines(lines);
  const std::string facts = factsOf(text, SceneReading::kQuick);
  EXPECT_EQ(facts, factsOf(text, SceneReading::kLineByLine));
  EXPECT_EQ(facts.find("7 33f 0.5=0.500000 6.5=6.500000 -0.5=-0.500000 0.5=0.500000 7.5="), 0u)
      << facts;
  EXPECT_NE(facts.find(" 997.5=997.500000 "), std::string::npos);
  EXPECT_NE(facts.find(" -99.5=-99.500000 "), std::string::npos);
  std::string unix;
  for (const std::string& line : lines) unix += line + "\n";
  EXPECT_EQ(factsOf(unix, SceneReading::kQuick), facts);
  // The quick way takes every box face line but the file's first, which
  // tells the file's kind: every width of field, sign and face included.
  const Recorder quick = readText(text);
  EXPECT_EQ(quick.quickLines, quick.summary.primitives - 1);
  EXPECT_EQ(readText(text, SceneReading::kLineByLine).quickLines, 0);
}

TEST(SceneReaderTest, QuickBoxLinesFailWhereAndAsTheGeneralChecksFail) {
  // Each replaces line 27, in the middle of a run of box face lines (the
  // first triangle of an {l} face; line 28 is its second).
  const std::vector<std::string> lines = wideBoxScene();
  const std::string good = boxLine('l', false, -1.5, 98.5);
  ASSERT_EQ(lines[26], good);
  auto with = [&](std::size_t at, char byte) {
    std::string line = good;
    line[at] = byte;
    return line;
  };
  const std::string notBox = "a box face line";
  const std::string beforeSecond = "the first triangle of a face before its second";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {with(21, '0'), "s.dat:27: " + notBox},  // " 01.5": a leading zero
      {with(39, '2'), "s.dat:27: " + notBox},  // "2-1.5"
      {with(24, '\0'), "s.dat:27: " + notBox},
      {with(5, 'L'), "s.dat:27: " + notBox},
      {with(24, '0'), "s.dat:27: corner coordinates on the pixel grid"},
      {with(70, ' '), "s.dat:27: the corners of one triangle"},  // z of a second triangle
      {good + " ", "s.dat:27: " + notBox},
      {good + "\r", "s.dat:27: " + notBox},
      {good.substr(0, 87), "s.dat:27: " + notBox},
      {good + "\r\n" + good, "s.dat:28: the second triangle of the pair begun"},
      {boxLine('l', false, -1.5, 97.5), "s.dat:28: " + beforeSecond},
      {boxLine('l', false, -0.5, 98.5), "s.dat:28: " + beforeSecond},
      {boxLine('l', true, -1.5, 98.5), "s.dat:27: " + beforeSecond},
      {boxLine('t', false, -1.5, 98.5), "s.dat:28: " + beforeSecond},
      {boxLine('F', false, -1.5, 98.5), "s.dat:28: " + beforeSecond},
      {"    {l}   TRIANGLE <  3.5   6.5 -0.5> <  3.5   7.5  0.5> <  3.5   7.6 -0.5> END_TRIANGLE",
       "s.dat:27: corner coordinates on the pixel grid"},
      {"    {l}   TRIANGLE <  3.5   6.5 -0.5> <  3.5   8.5  0.5> <  3.5   7.5 -0.5> END_TRIANGLE",
       "s.dat:27: the corners of one triangle"},
      {"    {l}   TRIANGLE <%1000.5   6.5 -0.5> <  3.5   7.5  0.5> <  3.5   7.5 -0.5> END_TRIANGLE",
       "s.dat:27: " + notBox},
  };
  for (const auto& [replacement, message] : cases) {
    SCOPED_TRACE(replacement);
    std::vector<std::string> bad = lines;
    bad[26] = replacement;
    const std::string text = joinLines(bad);
    const std::string quick = factsOf(text, SceneReading::kQuick);
    EXPECT_EQ(quick, factsOf(text, SceneReading::kLineByLine));
    EXPECT_EQ(quick.find(message), 0u) << quick;
  }
}

}  // namespace
}  // namespace glyphray
