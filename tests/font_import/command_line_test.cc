/*
 * Feeds argument lists to parseCommandLine and checks the CommandLine that comes back. Both tests
 * go through one helper that builds the argv, so a case lists just the arguments after the
 * program's name. The first test reads the fields of accepted lines. The second checks that help
 * and version win, then walks a table that pairs wrong arguments with their exact error text.
 */
#include "font_import/command_line.h"

#include <gtest/gtest.h>

namespace glyphray {
namespace {

// `args` is a copy because argv takes writable pointers. They point into `program` and the copy,
// so neither may change until parseCommandLine returns.
CommandLine parse(std::vector<std::string> args) {
  std::string program = "glyphfont";
  // The program's name goes in front here, not into `args`: GCC 12 warns
  // of a null dereference in vector::insert at -O3 that cannot happen.
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, OptionsAndOperandsInAnyOrder) {
  const CommandLine line = parse({"in.psf", "--charset", "LATIN1", "-s", "16", "out.fnt"});
  EXPECT_EQ(line.action, CommandLine::Action::kConvert) << line.error;
  EXPECT_EQ(line.input, "in.psf");
  EXPECT_EQ(line.output, "out.fnt");
  EXPECT_EQ(line.import.charset, Charset::kLatin1);
  EXPECT_EQ(line.import.size, 16u);
  EXPECT_FALSE(line.show);

  // The "--" ends the options, which makes "-in" the input's name and not an unknown option. The
  // newline in the --show text splits it into two rows of codes.
  const CommandLine defaults = parse({"--show=Ab\nc", "--", "-in", "out"});
  EXPECT_EQ(defaults.action, CommandLine::Action::kConvert) << defaults.error;
  EXPECT_EQ(defaults.input, "-in");
  EXPECT_EQ(defaults.import.charset, Charset::kCp437);
  EXPECT_FALSE(defaults.import.size);
  const std::vector<std::vector<std::uint8_t>> show = {{'A', 'b'}, {'c'}};
  EXPECT_EQ(defaults.show, show);
  // The codes follow the charset, whichever comes first on the line.
  EXPECT_EQ(parse({"--show=\xC3\xA9", "i", "o", "-c", "cp437"}).show,
            (std::vector<std::vector<std::uint8_t>>{{0x82}}));
}

// An unknown option does not stop the search for help or version: "-h" wins after "--bogus", and
// "-V" wins before it.
TEST(CommandLineTest, HelpAndVersionWinUsageErrorsSayWhatIsWrong) {
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(parse({"x", "--bogus", "-h"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(parse({"-V", "--bogus"}).action, CommandLine::Action::kVersion);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "needs an INPUT font and an OUTPUT .fnt file"},
      {{"in"}, "needs an INPUT font and an OUTPUT .fnt file"},
      {{"a", "b", "c"}, "too many operands: only INPUT and OUTPUT"},
      {{"a", "b", "--charset=koi8"}, "--charset: unknown charset 'koi8' (cp437 or latin1)"},
      {{"a", "b", "--size=0"}, "--size takes a pixel size from 1 to 65535, not '0'"},
      {{"a", "b", "--size=12px"}, "--size takes a pixel size from 1 to 65535, not '12px'"},
      {{"a", "b", "-s", "65536"}, "--size takes a pixel size from 1 to 65535, not '65536'"},
      {{"a", "b", "-s", "-3"}, "--size takes a pixel size from 1 to 65535, not '-3'"},
      {{"a", "b", "-s", " 5"}, "--size takes a pixel size from 1 to 65535, not ' 5'"},
      {{"a", "b", "-s", "+5"}, "--size takes a pixel size from 1 to 65535, not '+5'"},
      {{"a", "b", "-s", "5\x1b[2J"}, "--size takes a pixel size from 1 to 65535, not '5\\x1b[2J'"},
      {{"a", "b", "--size"}, "option '--size' needs a value"},
      {{"a", "b", "-x"}, "unknown option '-x'"},
      {{"a", "b", "--sizes=3"}, "unknown option '--sizes=3'"},
      {{"a", "b", "--show=\xE2\x98\xBA"}, "--show: U+263A has no code in latin1"},
      {{"a", "b", "--show=\xFF"}, "--show: the text is not valid UTF-8"},
      {{"", "b"}, "an empty file name"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // The charset goes last, so the --show case also proves that its text is encoded once the
    // whole line is read. The koi8 message names latin1 too and gets the extra option, yet its own
    // error must still come out.
    if (c.error.find("latin1") != std::string::npos) args.push_back("--charset=latin1");
    const CommandLine line = parse(args);
    EXPECT_EQ(line.action, CommandLine::Action::kUsageError) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace glyphray
