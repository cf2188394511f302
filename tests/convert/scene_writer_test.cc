/*
 * Drives the scene writer directly and compares the exact text it puts into an in-memory file. The
 * header call writes two report lines and works out the scale, and each character then gets a
 * block that is opened and later closed, with the scale written at the close. The tests also pin
 * down how far the text gets when a step fails.
 */
#include "convert/scene_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/failure_locations.h"
#include "output/open_files.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using Lines = std::vector<std::string>;

class SceneWriterTest : public ::testing::Test {
 protected:
  // The members are built in declaration order, and each needs the one before it: the open files
  // work on the file system, and the writer takes a channel from the open files.
  SceneWriterTest() : files_(fs_), writer_(files_.openOutput("S.dat", location::kOpenSceneFile)) {}

  // Everything written so far, the file closed.
  std::string written() {
    // Closes the writer's file as well, so this has to be a test's last use of the writer.
    files_.closeAllFiles();
    return *fs_.contents("S.dat");
  }

  MemoryFileSystem fs_;
  OpenFiles files_;
  SceneWriter writer_;
};

// The scale is 10 / Y-size, here 10 / 8 = 1.25. The size 2055 is 7 header bytes plus 256
// characters of 8 bytes.
TEST_F(SceneWriterTest, HeaderLinesAndScale) {
  const FontHeader header{2055, 256, 0, 8, 8, 8};
  writer_.writeHeader("ROMAN.fnt", header);
  EXPECT_EQ(writer_.scale(), 1.25);
  EXPECT_EQ(written(),
            crlfLines({"{'ROMAN.fnt' is 2,055 bytes long, 256 characters, starting  @   0 }",
                       "{                     X-size=  8 , Y-size=  8 ,   8 bytes/char }"}));
}

// The size field is five characters wide. "2,055" just fills it, while "10,000" needs six and gets
// a "%" in front, with no digit lost.
TEST_F(SceneWriterTest, WideSizeShowsTheOverflowMarker) {
  writer_.writeHeader("BIG.fnt", FontHeader{10000, 1, 255, 255, 255, 255});
  EXPECT_EQ(splitCrlfLines(written()),
            (Lines{"{'BIG.fnt' is %10,000 bytes long,   1 characters, starting  @ 255 }",
                   "{                     X-size=255 , Y-size=255 , 255 bytes/char }"}));
}

// The header text is written before the division, so a failed run still leaves both lines in the
// file.
TEST_F(SceneWriterTest, YSizeZeroFailsAfterBothHeaderLines) {
  try {
    writer_.writeHeader("EMPTY.fnt", FontHeader{0, 256, 0, 0, 0, 0});
    FAIL() << "no failure raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kDivisionByZero);
    EXPECT_EQ(failure.where(), location::kScale);
  }
  EXPECT_EQ(written(),
            crlfLines({"{'EMPTY.fnt' is     0 bytes long, 256 characters, starting  @   0 }",
                       "{                     X-size=  0 , Y-size=  0 ,   0 bytes/char }"}));
}

// The header comes first because closing a block writes the scale worked out there; the comparison
// then skips its two lines.
TEST_F(SceneWriterTest, BlockLines) {
  writer_.writeHeader("R.fnt", FontHeader{9, 1, 65, 2, 8, 8});
  EXPECT_EQ(writer_.openCharacterBlock(0x41), "{A}");
  writer_.closeCharacterBlock();
  const Lines lines = splitCrlfLines(written());
  EXPECT_EQ(
      Lines(lines.begin() + 2, lines.end()),
      (Lines{"", "DECLARE Char_41 = {A}", "   OBJECT", "       UNION", "       END_UNION",
             "       SCALE <1.2500000 1.2500000 1.2500000>", "       COLOR Red", "   END_OBJECT"}));
}

// 10 / 1 = 10 has two digits before the point where the field has room for one, so each of the
// three values carries the marker.
TEST_F(SceneWriterTest, ScaleTooWideForItsField) {
  writer_.writeHeader("R.fnt", FontHeader{9, 1, 65, 2, 1, 1});
  writer_.openCharacterBlock(0x41);
  writer_.closeCharacterBlock();
  const Lines lines = splitCrlfLines(written());
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "       SCALE <%10.0000000 %10.0000000 %10.0000000>");
}

struct CodeCase {
  std::int16_t code;
  std::string declaration;  // the whole declaration line
  std::string comment;      // what openCharacterBlock returns
  friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }
};

class DeclarationTest : public ::testing::TestWithParam<CodeCase> {};

// No header is written here: opening a block does not depend on it.
TEST_P(DeclarationTest, NameAndCommentText) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  SceneWriter writer(files.openOutput("S.dat", location::kOpenSceneFile));
  EXPECT_EQ(writer.openCharacterBlock(GetParam().code), GetParam().comment);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("S.dat"),
            crlfLines({"", GetParam().declaration, "   OBJECT", "       UNION"}));
}

// Codes 00 to 1F and 80 to 9F get no comment, and the cases sit on the edges of both ranges. The
// curly brackets are spelled out because braces delimit the comment itself.
INSTANTIATE_TEST_SUITE_P(
    Codes, DeclarationTest,
    ::testing::Values(
        CodeCase{0x41, "DECLARE Char_41 = {A}", "{A}"},
        CodeCase{0x7B, "DECLARE Char_7B = {left-curly}", "{left-curly}"},
        CodeCase{0x7D, "DECLARE Char_7D = {right-curly}", "{right-curly}"},
        CodeCase{0x00, "DECLARE Char_00 = ", ""}, CodeCase{0x0A, "DECLARE Char_0A = ", ""},
        CodeCase{0x1F, "DECLARE Char_1F = ", ""}, CodeCase{0x20, "DECLARE Char_20 = { }", "{ }"},
        CodeCase{0x7F, "DECLARE Char_7F = {\x7F}", "{\x7F}"},
        CodeCase{0x80, "DECLARE Char_80 = ", ""}, CodeCase{0x9F, "DECLARE Char_9F = ", ""},
        CodeCase{0xA0, "DECLARE Char_A0 = {\xA0}", "{\xA0}"},
        CodeCase{0xFB, "DECLARE Char_FB = {\xFB}", "{\xFB}"},
        CodeCase{0xFF, "DECLARE Char_FF = {\xFF}", "{\xFF}"},
        // Past 255 the name keeps the last two hex digits; a
        // code that needs no character still works.
        CodeCase{0x100, "DECLARE Char_00 = ", ""}, CodeCase{0x11F, "DECLARE Char_1F = ", ""},
        CodeCase{0x180, "DECLARE Char_80 = ", ""}));

// The last two hex digits of these codes, 20, 7B and FE, call for a comment, and there the code
// fails for being above 255. 0x17B fails too, although 0x7B is written in words.
TEST(SceneDeclarationTest, CodeAbove255NeedingACharacterFails) {
  for (const std::int16_t code : {std::int16_t{0x120}, std::int16_t{0x17B}, std::int16_t{0x1FE}}) {
    MemoryFileSystem fs;
    OpenFiles files(fs);
    SceneWriter writer(files.openOutput("S.dat", location::kOpenSceneFile));
    try {
      writer.openCharacterBlock(code);
      // Unlike FAIL, this does not leave the test, so the files are still closed and the remaining
      // codes still run.
      ADD_FAILURE() << "no failure for code " << code;
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
      EXPECT_EQ(failure.where(), location::kCommentText);
    }
    files.closeAllFiles();
    // The declaration stands up to " = ", its line left open.
    EXPECT_EQ(*fs.contents("S.dat"), "\r\nDECLARE Char_" + hexName(code) + " = ");
  }
}

}  // namespace
}  // namespace glyphray
