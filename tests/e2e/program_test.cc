// The built program on the real file system, run on the sample font in
// every mode and compared with the outputs checked in under tests/data: a
// guard against any change in what a whole run writes. The unit tests
// check the content; this checks that the pieces still make the same files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/posix_support.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using posix_test::readFile;
using posix_test::RunOptions;
using posix_test::RunResult;
using posix_test::TempDir;
using posix_test::writeFile;

using e2e_test::sourceFile;
using posix_test::namesIn;

class ProgramTest : public ::testing::Test {
 protected:
  // Runs glyphray with `tail` in the temporary directory, the sample font in
  // it as SAMPLE.FNT (found for "sample" whatever the case).
  RunResult run(std::vector<std::string> args, std::optional<std::string> input) {
    writeFile(dir_ / "SAMPLE.FNT", sourceFile("examples/SAMPLE.FNT"));
    RunOptions options;
    options.directory = dir_.path();
    options.args = std::move(args);
    options.input = std::move(input);
    return posix_test::runGlyphray(options);
  }

  std::string output(const std::string& name) {
    return readFile(dir_ / name).value_or("<missing>");
  }

  TempDir dir_;
};

class SampleFontTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(SampleFontTest, MatchesTheCheckedInOutputs) {
  const std::string mode = std::to_string(GetParam());
  // More ordinary bytes on standard input than there are characters.
  const RunResult result = run({"-" + mode, "sample"}, std::string(16, 'x'));
  EXPECT_EQ(result.status, 0);
  const std::string expected = "tests/data/sample_mode" + mode;
  EXPECT_EQ(result.output, sourceFile(expected + ".console"));
  EXPECT_EQ(output("SAMPLE.dat"), sourceFile(expected + ".dat"));
  EXPECT_EQ(output("SAMPLE.deb"), sourceFile("tests/data/sample.deb"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleFontTest, ::testing::Values(0, 1, 2, 3));

TEST_F(ProgramTest, SampleFontIsMadeFromItsTextArt) {
  const std::string made = dir_ / "MADE.FNT";
  const std::string command = "sh '" GLYPHRAY_SOURCE_DIR
                              "/examples/make_font.sh' '" GLYPHRAY_SOURCE_DIR
                              "/examples/sample.txt' '" +
                              made + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(output("MADE.FNT"), sourceFile("examples/SAMPLE.FNT"));
}

TEST_F(ProgramTest, UsageTextCreatesNoFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"", " "},
        std::vector<std::string>{"-1"}}) {
    const RunResult result = run(args, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(splitCrlfLines(result.output).size(), 7u) << result.output;
    EXPECT_FALSE(posix_test::exists(dir_ / "SAMPLE.dat"));
    EXPECT_FALSE(posix_test::exists(dir_ / ".dat"));
  }
}

TEST_F(ProgramTest, HelpAndVersionOpenNothing) {
  const RunResult usage = run({}, "");
  const struct {
    const char* tail;
    std::string output;
  } cases[] = {
      {"--help", usage.output},
      {"--version", crlfLines({"GLYPHRAY v 1.00 "})},
  };
  ASSERT_EQ(splitCrlfLines(usage.output).size(), 7u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunResult result = run({c.tail}, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"SAMPLE.FNT"});
  }
}

// `text` up to and including its `count`-th line `line` (with its line
// end); with `count` 0 its first `linesBefore` lines.
std::string throughLine(const std::string& text, const std::string& line, int count,
                        int linesBefore) {
  std::size_t end = 0;
  if (count == 0) {
    for (int i = 0; i < linesBefore; ++i) end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
  }
  const std::string marker = "\r\n" + line + "\r\n";
  for (int i = 0; i < count; ++i) end = text.find(marker, end == 0 ? 0 : end - 2) + marker.size();
  return text.substr(0, end);
}

TEST_F(ProgramTest, StandardInputDecidesHowManyCharactersAreConverted) {
  // A byte per character: ESC or the end of the input stops the run in
  // order between two characters; any other byte is dropped.
  const struct {
    std::string input;
    int characters;
  } cases[] = {{"", 0},
               {"\x1B", 0},
               {"abc", 3},
               {"a\x1B"
                "bcdefgh",
                1},
               {"abcdefgh", 6}};
  const std::string scene = sourceFile("tests/data/sample_mode2.dat");
  const std::string preview = sourceFile("tests/data/sample.deb");
  for (const auto& c : cases) {
    const RunResult result = run({"-2", "sample"}, c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(output("SAMPLE.dat"), throughLine(scene, "   END_OBJECT", c.characters, 2))
        << c.characters;
    // Each glyph's preview is ten lines: comment, eight rows, dashes.
    EXPECT_EQ(output("SAMPLE.deb"), throughLine(preview, "", 0, 10 * c.characters)) << c.characters;
  }
}

TEST_F(ProgramTest, AnExistingLongerSceneFileHoldsOnlyTheNewOutput) {
  writeFile(dir_ / "SAMPLE.dat", std::string(500000, 'z'));
  const RunResult result = run({"-0", "sample"}, std::string(16, 'x'));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output("SAMPLE.dat"), sourceFile("tests/data/sample_mode0.dat"));
}

}  // namespace
}  // namespace glyphray
