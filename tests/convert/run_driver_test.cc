/*
 * Runs whole conversions from a command tail against an in-memory file system, a scripted keyboard
 * and a fake console, then compares what the run leaves behind: console lines, scene file, preview
 * file and any failure raised. Most tests go through a fixture that builds the driver, catches its
 * failure and closes the files before a test reads them. The last test calls the program's outer
 * entry point instead and checks exit statuses. Fonts are small byte strings whose first seven
 * bytes are the header, so expected lines can be worked out by hand.
 */
#include "convert/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Counts the files a run opens or creates.
class CountingFileSystem : public MemoryFileSystem {
 public:
  // The count goes up before the call is forwarded, so an open that is refused counts as well.
  OpenResult openFont(std::string_view name) override {
    ++opens;
    return MemoryFileSystem::openFont(name);
  }
  OpenResult createOutput(std::string_view name) override {
    ++opens;
    return MemoryFileSystem::createOutput(name);
  }
  int opens = 0;
};

// The trailing blank belongs to the printed title, and console lines are compared exactly.
const char kTitle[] = "GLYPHRAY v 1.00 ";

// "A" of 2 x 2 pixels: "##" over "# ".
const std::string kRomanFont = bytesOf({0x09, 0x00, 0x01, 0x41, 0x02, 0x02, 0x02, 0xC0, 0x80});

// What "-0 roman" writes into the scene file for kRomanFont.
const std::string kRomanScene = crlfLines(
    {"{'ROMAN.fnt' is     9 bytes long,   1 characters, starting  @  65 }",
     "{                     X-size=  2 , Y-size=  2 ,   2 bytes/char }", "",
     "DECLARE Char_41 = {A}", "   OBJECT", "       UNION",
     "          SPHERE < 1  1 0> 0.5 END_SPHERE", "          SPHERE < 2  1 0> 0.5 END_SPHERE",
     "          SPHERE < 1  0 0> 0.5 END_SPHERE", "       END_UNION",
     "       SCALE <5.0000000 5.0000000 5.0000000>", "       COLOR Red", "   END_OBJECT"});

// Five glyphs of 8 x 2, codes 48 to 52, each with one lit pixel.
std::string fiveGlyphFont() {
  // The size field is 17, seven header bytes plus five glyphs of two bytes. Two bytes over two
  // rows make a row length of 1, so each glyph is a top row with one lit pixel and an empty bottom
  // row. The lit pixel moves from x = 1 in the first glyph to x = 5 in the last.
  return bytesOf({17, 0, 5, 48, 8, 2, 2, 0x80, 0, 0x40, 0, 0x20, 0, 0x10, 0, 0x08, 0});
}

struct RunResult {
  Lines console;
  // Empty when the run returned normally, which includes the usage text and a stop by key.
  std::optional<RunFailure> failure;
};

// The file system belongs to the fixture, not to a single run, so a second run in the same test
// sees the files and the open count left by the first.
class RunDriverTest : public ::testing::Test {
 protected:
  // Runs the driver as the program's top level would, minus the failure
  // report: every file is closed at the end, failure or not.
  RunResult run(std::string_view tail, Keyboard& keyboard) {
    FakeConsole device;
    TextChannel console(device);
    OpenFiles files(fs_);
    RunResult result;
    try {
      RunDriver(files, console, keyboard).run(tail);
    } catch (const RunFailure& failure) {
      result.failure = failure;
    }
    // Stands after the catch so that a failed run's files are closed too; tests look at the
    // partial output of such runs.
    files.closeAllFiles();
    result.console = splitCrlfLines(device.text());
    return result;
  }
  RunResult run(std::string_view tail) {
    // An empty script lets a run go on to its last character or its failure.
    ScriptedKeyboard noKeys;
    return run(tail, noKeys);
  }

  std::string file(std::string_view name) const {
    const std::string* bytes = fs_.contents(name);
    return bytes ? *bytes : "<missing>";
  }

  CountingFileSystem fs_;
};

// Two bytes per character over two rows give a row length of 1, and the scale is 10 / 2 = 5. The
// console shows the same two report lines that the scene file holds in braces.
TEST_F(RunDriverTest, WholeFileExample) {
  fs_.addFile("ROMAN.fnt", kRomanFont);
  const RunResult result = run("-0 roman");
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(result.console,
            (Lines{kTitle, "Generating Spheres",
                   "'ROMAN.fnt' is     9 bytes long,   1 characters, starting  @  65",
                   "                     X-size=  2 , Y-size=  2 ,   2 bytes/char"}));
  EXPECT_EQ(file("ROMAN.dat"), kRomanScene);
  EXPECT_EQ(file("ROMAN.deb"), crlfLines({"{A}", "##      ", "#       ", "--"}));
}

// The old files are far longer than the new text, so a create that kept old bytes would leave a
// tail and fail the comparison.
TEST_F(RunDriverTest, ExistingLongerOutputsAreReplaced) {
  fs_.addFile("ROMAN.fnt", kRomanFont);
  fs_.addFile("roman.DAT", std::string(5000, 'x'));
  fs_.addFile("Roman.deb", std::string(5000, 'y'));
  run("-0 roman");
  EXPECT_EQ(file("ROMAN.dat"), kRomanScene);
  EXPECT_EQ(file("ROMAN.deb"), crlfLines({"{A}", "##      ", "#       ", "--"}));
}

// A mode with no name after it counts as an empty name, just like a blank tail.
TEST_F(RunDriverTest, EmptyNameGivesTheUsageTextAndOpensNothing) {
  for (const char* tail : {"", "   ", "-", "-1", "-1 ", "  -3"}) {
    const RunResult result = run(tail);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.console, (Lines{kTitle, "", "Usage:  GLYPHRAY [-123] filename[.fnt]",
                                     "          -0 = Generate pixels as Spheres ",
                                     "          -1 = Generate pixels as Squares ",
                                     "          -2 = Generate pixels as Dots    ",
                                     "          -3 = Generate pixels as Boxes   "}))
        << "tail '" << tail << "'";
  }
  // Checked once after the loop, because the shared file system adds up the opens of all the
  // tails.
  EXPECT_EQ(fs_.opens, 0);
}

struct TailCase {
  std::string tail;
  std::string generating;
  std::string fontFile;    // where the font is put and what the run reports
  std::string outputBase;  // the scene and preview files' base name
  friend void PrintTo(const TailCase& c, std::ostream* os) { *os << "tail '" << c.tail << "'"; }
};

class RunDriverTailTest : public RunDriverTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(RunDriverTailTest, ModeAndNames) {
  const TailCase& c = GetParam();
  fs_.addFile(c.fontFile, kRomanFont);
  const RunResult result = run(c.tail);
  EXPECT_FALSE(result.failure);
  // Stops the test here if lines are missing, since the next checks index into them.
  ASSERT_GE(result.console.size(), 3u);
  EXPECT_EQ(result.console[1], c.generating);
  // The 6 is the opening quote plus the five characters of "' is "; in the scene file's check the
  // 3 is the brace and two quotes.
  EXPECT_EQ(result.console[2].substr(0, c.fontFile.size() + 6), "'" + c.fontFile + "' is ");
  EXPECT_EQ(file(c.outputBase + ".dat").substr(0, c.fontFile.size() + 3), "{'" + c.fontFile + "'");
  EXPECT_EQ(file(c.outputBase + ".deb").substr(0, 5), "{A}\r\n");
  // The font, the scene file and the preview file, one open each.
  EXPECT_EQ(fs_.opens, 3);
}

// Leading blanks are dropped. After a "-" the second character picks the mode, the third is
// skipped whatever it is, and the name starts at the fourth: "-3ROMAN" loses its R, and "-12 X"
// keeps the blank before X. An unknown mode character gives spheres. ".fnt" is added only if the
// name holds no dot anywhere, and the output base ends at the first dot, even one in a directory,
// so "..\GLYPHS\A" has an empty base.
INSTANTIATE_TEST_SUITE_P(
    Tails, RunDriverTailTest,
    ::testing::Values(TailCase{"roman", "Generating Spheres", "ROMAN.fnt", "ROMAN"},
                      TailCase{"-1 roman", "Generating Squares", "ROMAN.fnt", "ROMAN"},
                      TailCase{"-2 ROMAN.BIN", "Generating Dots", "ROMAN.BIN", "ROMAN"},
                      TailCase{"-3ROMAN", "Generating Boxes", "OMAN.fnt", "OMAN"},
                      TailCase{"-7 X", "Generating Spheres", "X.fnt", "X"},
                      TailCase{"-A X", "Generating Spheres", "X.fnt", "X"},
                      TailCase{"- ROMAN", "Generating Spheres", "OMAN.fnt", "OMAN"},
                      TailCase{"-12 X", "Generating Squares", " X.fnt", " X"},
                      TailCase{"ROMAN.", "Generating Spheres", "ROMAN.", "ROMAN"},
                      TailCase{"..\\GLYPHS\\A", "Generating Spheres", "..\\GLYPHS\\A", ""},
                      TailCase{"   sub.dir\\roman", "Generating Spheres", "SUB.DIR\\ROMAN",
                               "SUB"}));

// The font is opened first, so the clash shows when the scene file is created, although the two
// names differ in case. The refusal comes before the font's bytes are touched and before the
// preview file is created.
TEST_F(RunDriverTest, FontNamedLikeTheSceneFileIsAlreadyOpen) {
  fs_.addFile("ROMAN.DAT", kRomanFont);
  const RunResult result = run("-1 ROMAN.DAT");
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), FailureCode::kFileAlreadyOpen);
  EXPECT_EQ(result.failure->where(), location::kOpenSceneFile);
  EXPECT_EQ(result.console, (Lines{kTitle, "Generating Squares"}));
  EXPECT_EQ(file("ROMAN.DAT"), kRomanFont);
  EXPECT_FALSE(fs_.exists("ROMAN.deb"));
}

// The scene file is created before the preview file, so its old text is already gone when the
// preview's name clashes with the open font.
TEST_F(RunDriverTest, FontNamedLikeThePreviewFileIsAlreadyOpen) {
  fs_.addFile("ROMAN.deb", kRomanFont);
  fs_.addFile("ROMAN.dat", "old scene");
  const RunResult result = run("roman.deb");
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), FailureCode::kFileAlreadyOpen);
  EXPECT_EQ(result.failure->where(), location::kOpenPreviewFile);
  EXPECT_EQ(file("ROMAN.dat"), "");
  EXPECT_EQ(file("ROMAN.deb"), kRomanFont);
}

struct KeyCase {
  const char* name;
  std::vector<KeyPoll> script;
  // The answer to each poll once the script is used up.
  KeyPoll afterScript;
  int characters;  // converted before the run ends
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyCheckTest : public RunDriverTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCheckTest, StopsOnlyBetweenCharacters) {
  const KeyCase& c = GetParam();
  fs_.addFile("FIVE.fnt", fiveGlyphFont());
  ScriptedKeyboard keyboard(c.script, c.afterScript);
  const RunResult result = run("-3 five", keyboard);
  EXPECT_FALSE(result.failure);
  // The keyboard is polled once before each character. A run that stops early has one more poll
  // than characters, the one that stopped it; a full run has five, as none follows the last
  // character.
  EXPECT_EQ(keyboard.polls(), std::min(c.characters + 1, 5));

  const Lines scene = splitCrlfLines(file("FIVE.dat"));
  const auto declarations = std::count_if(
      scene.begin(), scene.end(), [](const std::string& l) { return l.rfind("DECLARE ", 0) == 0; });
  EXPECT_EQ(declarations, c.characters);
  if (c.characters == 0) {
    EXPECT_EQ(scene.size(), 2u);  // the header lines alone
  } else {
    EXPECT_EQ(scene.back(), "   END_OBJECT");
  }
  EXPECT_EQ(file("FIVE.dat").substr(file("FIVE.dat").size() - 2), "\r\n");
  // Each glyph's preview: its comment line, two rows, the dashes.
  EXPECT_EQ(splitCrlfLines(file("FIVE.deb")).size(), static_cast<std::size_t>(4 * c.characters));
}

// End of input stops a run just as ESC does, while no key or another key lets the next character
// go ahead. In ThreeBytesOfInput three polls pass and the fourth stops the run, so three
// characters are converted.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCheckTest,
    ::testing::Values(KeyCase{"NoKeyWaiting", {}, KeyPoll::kNone, 5},
                      KeyCase{"InputExhaustedAtOnce", {}, KeyPoll::kEndOfInput, 0},
                      KeyCase{"ThreeBytesOfInput",
                              {KeyPoll::kOther, KeyPoll::kOther, KeyPoll::kOther},
                              KeyPoll::kEndOfInput,
                              3},
                      KeyCase{"EscapeFirst", {KeyPoll::kEscape}, KeyPoll::kNone, 0},
                      // Keys typed ahead of ESC delay it by one character each.
                      KeyCase{"EscapeAfterTwoKeys",
                              {KeyPoll::kOther, KeyPoll::kOther, KeyPoll::kEscape},
                              KeyPoll::kNone,
                              2},
                      KeyCase{"EscapeAfterTheLastCharacterIsNeverSeen",
                              {KeyPoll::kNone, KeyPoll::kOther, KeyPoll::kNone, KeyPoll::kOther,
                               KeyPoll::kOther, KeyPoll::kEscape},
                              KeyPoll::kNone,
                              5}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

// Opening a missing font creates it, and its header reads as zeros, with a character count of 0
// meaning 256. Both report lines are out before 10 is divided by the Y-size of 0.
TEST_F(RunDriverTest, MissingFontIsCreatedEmptyAndFailsOnItsScale) {
  const RunResult result = run("-2 nofont");
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), FailureCode::kDivisionByZero);
  EXPECT_EQ(result.console,
            (Lines{kTitle, "Generating Dots",
                   "'NOFONT.fnt' is     0 bytes long, 256 characters, starting  @   0",
                   "                     X-size=  0 , Y-size=  0 ,   0 bytes/char"}));
  EXPECT_EQ(file("NOFONT.fnt"), "");
  EXPECT_EQ(file("NOFONT.dat"),
            crlfLines({"{'NOFONT.fnt' is     0 bytes long, 256 characters, starting  @   0 }",
                       "{                     X-size=  0 , Y-size=  0 ,   0 bytes/char }"}));
  EXPECT_EQ(file("NOFONT.deb"), "");
}

// The file has no glyph bytes at all; rows read past its end are zero, hence the blank pixels.
TEST_F(RunDriverTest, CodesPast255AreNamedByTheirLastDigitsUntilOneNeedsACharacter) {
  // First code 200, 100 characters of one blank pixel: 200 to 287 are
  // converted (256 as "Char_00"), code 288 (0x120) fails on its comment.
  fs_.addFile("HIGH.fnt", bytesOf({107, 0, 100, 200, 1, 1, 1}));
  const RunResult result = run("high");
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), FailureCode::kIllegalFunctionCall);
  EXPECT_EQ(result.failure->where(), location::kCommentText);

  const std::string scene = file("HIGH.dat");
  const Lines lines = splitCrlfLines(scene);
  EXPECT_EQ(lines.back(), "DECLARE Char_20 = ");
  EXPECT_NE(scene.substr(scene.size() - 2), "\r\n");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "   END_OBJECT"), 88);
  const auto code256 = std::find(lines.begin(), lines.end(), "DECLARE Char_00 = ");
  ASSERT_NE(code256, lines.end());
  // A blank glyph's block has no primitives, so its lines sit at fixed distances: four back from
  // code 256's declaration is the previous scale line, eight back the previous declaration.
  EXPECT_EQ(*std::prev(code256, 4), "       SCALE <%10.0000000 %10.0000000 %10.0000000>");
  EXPECT_EQ(*std::prev(code256, 8), "DECLARE Char_FF = {\xFF}");
  // Three lines per glyph: comment, one row, dashes. The failing character adds none.
  EXPECT_EQ(splitCrlfLines(file("HIGH.deb")).size(), 88u * 3);
}

TEST_F(RunDriverTest, RowTooShortForTheWidthFailsInTheFirstCharacter) {
  // Nine columns, 8 bytes per character over 8 rows: rows of one byte.
  fs_.addFile("WIDE.fnt", bytesOf({23, 0, 2, 65, 9, 8, 8, 0xA5}));
  const RunResult result = run("wide");
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code(), FailureCode::kIllegalFunctionCall);
  EXPECT_EQ(result.failure->where(), location::kTakeRowByte);
  // 0xA5 is 10100101, which lights pixels 1, 3, 6 and 8. The ninth column needs a second byte, so
  // the row stops there without a line end.
  EXPECT_EQ(file("WIDE.deb"), "{A}\r\n# #  # #");
  EXPECT_EQ(splitCrlfLines(file("WIDE.dat")).back(), "          SPHERE < 8  7 0> 0.5 END_SPHERE");
}

// Showing the usage text and stopping by ESC both exit with 0; a raised failure exits with 255 and
// its message goes to the console. No file may stay open in either case that opens one.
TEST(RunProgramTest, ExitStatuses) {
  {
    MemoryFileSystem fs;
    FakeConsole console;
    ScriptedKeyboard keyboard;
    EXPECT_EQ(runProgram("", fs, console, keyboard), 0);
    EXPECT_EQ(splitCrlfLines(console.text()).size(), 7u);
  }
  {
    MemoryFileSystem fs;
    fs.addFile("ROMAN.fnt", kRomanFont);
    FakeConsole console;
    ScriptedKeyboard keyboard({KeyPoll::kEscape});
    EXPECT_EQ(runProgram("-3 roman", fs, console, keyboard), 0);
    EXPECT_EQ(splitCrlfLines(*fs.contents("ROMAN.dat")).size(), 2u);
    EXPECT_EQ(fs.openCount(), 0u);
  }
  {
    MemoryFileSystem fs;
    fs.addFile("ROMAN.DAT", kRomanFont);
    FakeConsole console;
    ScriptedKeyboard keyboard;
    EXPECT_EQ(runProgram("-1 roman.dat", fs, console, keyboard), 255);
    EXPECT_NE(console.text().find("File already open"), std::string::npos);
    EXPECT_EQ(*fs.contents("ROMAN.DAT"), kRomanFont);
    EXPECT_EQ(fs.openCount(), 0u);
  }
}

}  // namespace
}  // namespace glyphray
