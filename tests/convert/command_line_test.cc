/*
 * Covers the steps that turn a command tail into a pixel mode and a file name. Normalising yields
 * the upper-case form that the parsing cases start from, parsing takes off the mode switch, and
 * splitting divides what is left into base name and extension. Help and version requests are
 * recognised from the raw tail instead.
 */
#include "convert/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphray {
namespace {

// Leading blanks go, but inner and trailing ones stay, and a carriage return or NUL ends the tail.
TEST(CommandLineTest, Normalise) {
  const struct {
    std::string raw;
    std::string tail;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  -1 roman", "-1 ROMAN"},
      {"\t roman", "\t ROMAN"},  // a tab is not a blank
      {"roman  x ", "ROMAN  X "},
      {"ab\rcd", "AB"},
      {std::string("ab\0cd", 5), "AB"},
      {"a-z.{}\xE4", "A-Z.{}\xE4"},  // only a to z change
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseCommandTail(c.raw), c.tail) << c.raw;
}

// A leading '-' makes the next character the mode, 0 if it is no digit, and the name starts at the
// fourth character. So "-12 X" gives mode 1, drops the '2' and leaves " X"; a tail of three
// characters or fewer leaves an empty name.
TEST(CommandLineTest, Parse) {
  const struct {
    std::string tail;
    std::int16_t mode;
    std::string fileName;
  } cases[] = {
      {"", 0, ""},
      {"ROMAN", 0, "ROMAN"},
      {"-3 ROMAN", 3, "ROMAN"},
      {"-3ROMAN", 3, "OMAN"},  // the third character goes whatever it is
      {"-12 X", 1, " X"},
      {"-", 0, ""},
      {"-1", 1, ""},
      {"-1 ", 1, ""},
      {"-7 ROMAN", 7, "ROMAN"},
      {"-9 R", 9, "R"},
      {"-A ROMAN", 0, "ROMAN"},
      {"- ROMAN", 0, "OMAN"},
      {"X-1 ROMAN", 0, "X-1 ROMAN"},
  };
  for (const auto& c : cases) {
    const ParsedTail parsed = parseCommandTail(c.tail);
    EXPECT_EQ(parsed.mode, c.mode) << c.tail;
    EXPECT_EQ(parsed.fileName, c.fileName) << c.tail;
  }
}

// The match is exact in case and length, so it has to be made before normalising, which would turn
// "--help" into "--HELP".
TEST(CommandLineTest, OnlyAWholeTailOfHelpOrVersionAsTypedIsARequest) {
  const struct {
    std::string raw;
    TailRequest request;
  } cases[] = {
      {"--help", TailRequest::kHelp},     {"--version", TailRequest::kVersion},
      {"--HELP", TailRequest::kConvert},  {" --help", TailRequest::kConvert},
      {"--help ", TailRequest::kConvert}, {"--help x", TailRequest::kConvert},
      {"--helpx", TailRequest::kConvert}, {"-help", TailRequest::kConvert},
      {"--", TailRequest::kConvert},      {"", TailRequest::kConvert},
  };
  for (const auto& c : cases) EXPECT_EQ(tailRequestOf(c.raw), c.request) << c.raw;
}

TEST(CommandLineTest, ModesAboveThreeAreSpheres) {
  EXPECT_EQ(pixelModeOf(0), PixelMode::kSpheres);
  EXPECT_EQ(pixelModeOf(1), PixelMode::kSquares);
  EXPECT_EQ(pixelModeOf(2), PixelMode::kDots);
  EXPECT_EQ(pixelModeOf(3), PixelMode::kBoxes);
  for (std::int16_t mode = 4; mode <= 9; ++mode) EXPECT_EQ(pixelModeOf(mode), PixelMode::kSpheres);
}

// The first dot decides, even one in a directory name, and it stays with the extension. ".fnt" is
// supplied only when there is no dot at all: "ROMAN." keeps its bare ".".
TEST(CommandLineTest, Split) {
  const struct {
    std::string fileName;
    std::string baseName;
    std::string extension;
  } cases[] = {
      {"ROMAN", "ROMAN", ".fnt"},
      {"ROMAN.BIN", "ROMAN", ".BIN"},
      {"ROMAN.", "ROMAN", "."},
      {"A.B.C", "A", ".B.C"},
      {"SUB.DIR\\ROMAN", "SUB", ".DIR\\ROMAN"},
      {"..\\GLYPHS\\A", "", "..\\GLYPHS\\A"},
      {" X", " X", ".fnt"},
  };
  for (const auto& c : cases) {
    const SplitName split = splitFileName(c.fileName);
    EXPECT_EQ(split.baseName, c.baseName) << c.fileName;
    EXPECT_EQ(split.extension, c.extension) << c.fileName;
  }
}

// The first two entries are not held to this width, so the loop starts at 2.
TEST(CommandLineTest, UsageLinesAreFortyTwoCharacters) {
  for (std::size_t i = 2; i < std::size(kUsageText); ++i) EXPECT_EQ(kUsageText[i].size(), 42u);
}

}  // namespace
}  // namespace glyphray
