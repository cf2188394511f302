// The built glyphfont binary: statuses and messages, OUTPUT left exactly as
// it was by every refusal, and the path on to glyphray, whose console
// report and preview listing must show the font glyphfont made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

using font_test::runGlyphfont;
using posix_test::readFile;
using posix_test::writeFile;

using posix_test::namesIn;

// Splits at '\n' and drops a '\r' before it, so CRLF listings and LF console output compare alike.
// Text after the last newline is dropped: "a\r\nb" gives just "a".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For a line of nothing but spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    result.push_back(line);
  }
  return result;
}

class GlyphfontProgramTest : public ::testing::Test {
 protected:
  posix_test::TempDir dir_;
};

TEST_F(GlyphfontProgramTest, HelpVersionAndUsageErrorsGoWhereUsersLook) {
  const font_test::ProgramRun help = runGlyphfont({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match at index 0 and nowhere else, so a result of 0 means "starts
  // with". The same test is used for prefixes throughout.
  EXPECT_EQ(help.out.rfind("Usage: glyphfont ", 0), 0u);
  EXPECT_EQ(help.err, "");
  const font_test::ProgramRun version = runGlyphfont({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("glyphfont (GLYPHRAY) ", 0), 0u);
  // No operands, one operand, a size that is no number and an unknown option. They end with status
  // 2 and the usage text on standard error, apart from the status 1 of a refused file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a"}, {"a", "b", "--size=x"}, {"--frobnicate", "a", "b"}}) {
    const font_test::ProgramRun usage = runGlyphfont(args);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind("glyphfont: ", 0), 0u) << usage.err;
    EXPECT_NE(usage.err.find("\nUsage: glyphfont "), std::string::npos) << usage.err;
  }
}

TEST_F(GlyphfontProgramTest, EveryRefusalNamesFileAndCauseAndLeavesOutputAsItWas) {
  // 256 glyphs of 8 rows: 2048 glyph bytes after a 4-byte header, hence the 2052 in the truncation
  // message below.
  const std::string psf = font_test::psf1(0, 8, std::string(256 * 8, '\x3C'));
  const std::string packed = font_test::gzipped(psf, dir_);
  std::string corrupt = packed;
  // A gzip stream ends with the CRC-32 and then the length, four bytes each, so size - 5 is the
  // last CRC byte. Data and length stay right and just the checksum can give the fault away.
  corrupt[packed.size() - 5] ^= 0x20;  // the CRC-32
  const std::string ttf = font_test::kDejavuFonts + "/DejaVuSans.ttf";
  struct Case {
    std::string input;  // written to dir/in unless empty
    std::vector<std::string> args;
    std::string message;  // after "glyphfont: "
  };
  const std::string in = dir_ / "in";
  const std::string out = dir_ / "out.fnt";
  // The 16x144 cell keeps width and height under 255 on purpose: 2 bytes a row times 144 rows is
  // 288, so it is the byte limit that refuses it. The case with IN as both operands relies on the
  // check of the input's bytes at the end of the loop.
  std::vector<Case> cases = {
      {std::string(200, 'z'), {in, out}, in + ": not a font (format not recognised)"},
      {psf.substr(0, 1000),
       {in, out},
       in + ": truncated PSF1 font (256 glyphs of 8 bytes need 2052 bytes, the file has 1000)"},
      {corrupt, {in, out}, in + ": corrupt gzip stream"},
      {packed.substr(0, packed.size() / 2), {in, out}, in + ": truncated gzip stream"},
      {font_test::psf2(1, 16, 16 * 9, std::string(288, 'x'), std::nullopt),
       {in, out},
       in + ": the cell is 16x144: 288 bytes per character is over the .fnt limit of 255"},
      {psf, {in, in}, in + ": is the input font itself; refusing to write over it"},
      {psf, {in, dir_ / "no/out.fnt"}, dir_ / "no/out.fnt" + ": No such file or directory"},
      {"", {dir_ / "missing", out}, dir_ / "missing" + ": No such file or directory"},
      {"", {dir_.path(), out}, dir_.path() + ": Is a directory"},
  };
  // The outline cases need a font installed on the system, so they join the table when it is there
  // and the others run regardless.
  if (posix_test::exists(ttf)) {
    cases.push_back(
        {"", {ttf, out}, ttf + ": an outline font (TrueType): give its pixel size with --size PX"});
    cases.push_back({"", {"--size=200", ttf, out}, ttf + ": at 200 px"});
  }
  for (const Case& c : cases) {
    // A case without input bytes leaves the previous case's file in place; its arguments do not
    // name that file.
    if (!c.input.empty()) writeFile(in, c.input);
    // OUTPUT is written afresh for each case, so damage done by one run cannot hide or cause a
    // failure in the next.
    writeFile(out, "old contents", 0640);
    // Listed after both files are written and before the run, so a temporary file left behind by a
    // refusal shows up as an extra name.
    const std::vector<std::string> before = namesIn(dir_.path());
    const font_test::ProgramRun run = runGlyphfont(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    if (c.message == ttf + ": at 200 px") {
      // The exact cell belongs to FreeType's hinting; the shape of the message does not.
      EXPECT_EQ(run.err.rfind("glyphfont: " + ttf + ": at 200 px the cell is ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find("the largest --size that fits is "), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "glyphfont: " + c.message + "\n");
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(out), "old contents") << c.message;
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // Content alone would not notice a file that was replaced and then filled with the old bytes
    // under default permissions; the mode would.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir_.path()), before) << c.message;
    if (!c.input.empty()) {
      // Matters most where IN is also OUTPUT: the font must survive the attempt to write over
      // itself.
      EXPECT_EQ(readFile(in), c.input) << c.message;
    }
  }
}

TEST_F(GlyphfontProgramTest, AnInputThatMayNotBeReadOrAFolderThatMayNotBeWrittenIsRefused) {
  // Root can make files that another user may not read and can start the program as that user;
  // permission bits do not hold root itself back.
  if (!posix_test::runningAsRoot()) GTEST_SKIP() << "runs glyphfont as another user: needs root";
  const std::string font = font_test::psf1(0, 1, std::string(256, '\x18'));
  writeFile(dir_ / "secret.psf", font, 0600);
  writeFile(dir_ / "open.psf", font, 0644);
  // Mode 0555 lets nobody but root add a name to the folder. The file put inside is asked for with
  // mode 0666, so the refusal below is due to the folder and not to the file.
  ASSERT_EQ(::mkdir((dir_ / "closed").c_str(), 0555), 0);
  writeFile(dir_ / "closed/out.fnt", "old contents", 0666);
  // Both operands are out of reach in this run, yet the message is about the input: OUTPUT must
  // not be what fails first.
  const font_test::ProgramRun unreadable =
      runGlyphfont({"secret.psf", "closed/out.fnt"}, dir_.path(), true);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "glyphfont: secret.psf: Permission denied\n");
  const font_test::ProgramRun unwritable =
      runGlyphfont({"open.psf", "closed/out.fnt"}, dir_.path(), true);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "glyphfont: closed/out.fnt: Permission denied\n");
  EXPECT_EQ(readFile(dir_ / "closed/out.fnt"), "old contents");
  EXPECT_EQ(namesIn(dir_ / "closed"), std::vector<std::string>{"out.fnt"});
}

TEST_F(GlyphfontProgramTest, AnInputLargerThanAnyFontIsRefusedUnread) {
  const std::string big = dir_ / "big";
  writeFile(big, "");
  // One byte over 128 MiB (134217729 bytes), the smallest size that must be refused. Extending by
  // truncate leaves a hole, so the test writes no data.
  ASSERT_EQ(::truncate(big.c_str(), (std::int64_t{128} << 20) + 1), 0);  // sparse
  const font_test::ProgramRun run = runGlyphfont({big, dir_ / "out.fnt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "glyphfont: " + big + ": too large (over 128 MiB)\n");
  EXPECT_FALSE(posix_test::exists(dir_ / "out.fnt"));
}

TEST_F(GlyphfontProgramTest, SuccessReplacesOutputKeepsItsModeAndSaysWhatWasMade) {
  std::string glyphs(256 * 2, '\0');
  // Glyph g starts at byte 2 * g, as the cell has two rows of one byte. 0xE0 is 11100000 and draws
  // "###"; 0xA0 is 10100000 and draws "# #".
  glyphs[2 * 'A'] = '\xE0';
  glyphs[2 * 'A' + 1] = '\xA0';
  const std::string font = font_test::psf1(0, 2, glyphs);
  // A read-only input must be enough, since the program has no reason to open it for writing.
  writeFile(dir_ / "in.psf", font, 0444);
  writeFile(dir_ / "out.fnt", "old contents", 0600);
  const font_test::ProgramRun run = runGlyphfont({"--show=AA", "in.psf", "out.fnt"}, dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The picture puts two cells 8 wide side by side, so five blanks part the A's. The comparison is
  // exact, without lines(), so trailing blanks in the program's output would fail it. Blank glyphs
  // still count as glyphs in the summary.
  EXPECT_EQ(run.out,
            "in.psf: PSF1 font, 256 glyphs 8x2, no Unicode table -> out.fnt: 256 codes (no "
            "Unicode map: code c is the font's glyph c, --charset not used), cell 8x2, 2 "
            "bytes/char; every code but 0 has a glyph\n"
            "###     ###\n"
            "# #     # #\n");
  const std::string fnt = *readFile(dir_ / "out.fnt");
  // The header is 7 bytes, ending in width 8, height 2 and 2 bytes per character. The length is
  // given because a plain literal would stop at the first zero byte.
  EXPECT_EQ(fnt.substr(0, 7), std::string("\x07\x02\x00\x00\x08\x02\x02", 7));
  // Glyph data follows the header in code order, so 'A' (65) is at 7 + 130 = 137.
  EXPECT_EQ(fnt.substr(7 + 2 * 'A', 2), "\xE0\xA0");
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "out.fnt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(dir_ / "in.psf"), font);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"in.psf", "out.fnt"}));
}

// The faults of a cut font reach the user as a failed run: the cause named,
// status 1, OUTPUT as it was (a cut TrueType font once made a blank .fnt
// with status 0).
TEST_F(GlyphfontProgramTest, ACutFontFailsTheRunWithItsCauseNamed) {
  const std::string ttf = font_test::kDejavuFonts + "/DejaVuSansMono.ttf";
  const std::string pcf = font_test::kMiscFonts + "/6x13.pcf.gz";
  GLYPHFONT_REQUIRE_FILE(ttf);
  GLYPHFONT_REQUIRE_FILE(pcf);
  // Unpacked before it is cut, so that the cut lands in the PCF tables. Cutting the packed file
  // would just give the truncated gzip message tested above.
  const std::string wholePcf = font_test::gunzipped(pcf);
  const struct {
    std::string bytes;
    std::string message;  // the start of what follows "glyphfont: IN: "
  } cases[] = {
      {readFile(ttf)->substr(0, 53924), "TrueType font cut short: its 'glyf' table runs to byte "},
      {wholePcf.substr(0, wholePcf.size() / 2), "PCF font cut short: its table "},
      {wholePcf.substr(0, wholePcf.size() - 20), "PCF font cut short or damaged (FreeType error: "},
  };
  const std::string in = dir_ / "cut";
  const std::string out = dir_ / "out.fnt";
  for (const auto& c : cases) {
    writeFile(in, c.bytes);
    writeFile(out, "old contents");
    // The outline font needs a size to get past the request for one. The PCF cases are given it
    // too and must still be refused for the cut.
    const font_test::ProgramRun run = runGlyphfont({"--size=16", in, out});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err.rfind("glyphfont: " + in + ": " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(out), "old contents");
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"cut", "out.fnt"}));
  }
}

// Unifont's .hex converts whole: cp437's box drawing and smileys are there.
// A bitmap font names every strike it has, not those up to the chosen one.
TEST_F(GlyphfontProgramTest, UnifontHexConvertsAndEveryStrikeIsListed) {
  const std::string hex = "/usr/share/unifont/unifont.hex";
  const std::string otb = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";
  GLYPHFONT_REQUIRE_FILE(hex);
  GLYPHFONT_REQUIRE_FILE(otb);
  // The three bytes are U+263A, the smiley, in UTF-8; cp437 has it at code 1.
  const font_test::ProgramRun made = runGlyphfont({"--show=\xE2\x98\xBA", hex, dir_ / "u.fnt"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out.rfind(hex + ": .hex font, ", 0), 0u) << made.out;
  EXPECT_NE(made.out.find("cell 8x16, 16 bytes/char; every code but 0 has a glyph\n"),
            std::string::npos)
      << made.out;
  // 7 header bytes and 256 glyphs of 16 bytes make 4103.
  EXPECT_EQ(readFile(dir_ / "u.fnt")->size(), 7u + 256 * 16);
  const font_test::ProgramRun strikes = runGlyphfont({otb, dir_ / "t.fnt"});
  EXPECT_EQ(strikes.status, 0) << strikes.err;
  // Without --size the 12 px strike is expected to be chosen. The text from here to the arrow
  // holds the list of sizes, and eight commas mean nine entries.
  const std::size_t at = strikes.out.find("12 px strike of 12, ");
  ASSERT_NE(at, std::string::npos) << strikes.out;
  const std::string list = strikes.out.substr(at, strikes.out.find(" ->") - at);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 8) << list;
}

// One run of the pair of programs: the font file, extra glyphfont options such as the size an
// outline font needs, and the digit passed to glyphray as its mode option.
struct EndToEndCase {
  const char* font;
  std::vector<std::string> options;
  int mode;
};

class GlyphfontToGlyphrayTest : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(GlyphfontToGlyphrayTest, GlyphrayConvertsEveryCodeAndDrawsTheGlyphsGlyphfontShowed) {
  const std::string path = GetParam().font;
  GLYPHFONT_REQUIRE_FILE(path);
  posix_test::TempDir dir;
  std::vector<std::string> args = GetParam().options;
  // 'A' and the smiley are shown in one picture, 'A' in the first cell and the smiley in the
  // second; the preview check below cuts them apart by column.
  args.insert(args.end(), {"--show=A\xE2\x98\xBA", path, dir / "FONT.FNT"});
  const font_test::ProgramRun made = runGlyphfont(args);
  ASSERT_EQ(made.status, 0) << made.err;
  // Element 0 is the summary line and the glyph rows follow, which is why the size must be 1 +
  // height.
  const std::vector<std::string> art = lines(made.out);
  const std::string fnt = *readFile(dir / "FONT.FNT");
  // Through unsigned char because plain char may be signed, and a size of 128 or more would then
  // come out negative.
  const int width = static_cast<unsigned char>(fnt[4]);
  const int height = static_cast<unsigned char>(fnt[5]);
  ASSERT_EQ(art.size(), static_cast<std::size_t>(1 + height));

  posix_test::RunOptions options;
  options.directory = dir.path();
  options.args = {"-" + std::to_string(GetParam().mode), "font"};
  options.input = std::string(300, 'y');  // a byte per character, more than enough
  const posix_test::RunResult run = posix_test::runGlyphray(options);
  EXPECT_EQ(run.status, 0) << run.output;
  char geometry[80];
  // %3d pads to three places, so a width of 8 must appear as "  8" in glyphray's report.
  std::snprintf(geometry, sizeof geometry, "X-size=%3d , Y-size=%3d , %3d bytes/char", width,
                height, static_cast<unsigned char>(fnt[6]));
  EXPECT_NE(run.output.find("256 characters, starting  @   0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(geometry), std::string::npos) << run.output;
  const std::string scene = *readFile(dir / "FONT.dat");
  std::size_t blocks = 0;
  // The leading CRLF limits the count to declarations that begin a line. Stepping at by one moves
  // past the match just found; without it the search would find the same place forever.
  for (std::size_t at = 0; (at = scene.find("\r\nDECLARE Char_", at)) != std::string::npos; ++at) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 256u);
  EXPECT_NE(scene.find("DECLARE Char_FF"), std::string::npos);

  // The preview listing's pictures of 'A' and of code 1 (the smiley) are
  // what --show drew side by side. Each character takes its comment line,
  // its rows and a line of dashes.
  const std::vector<std::string> preview = lines(*readFile(dir / "FONT.deb"));
  ASSERT_EQ(preview.size(), static_cast<std::size_t>(256 * (height + 2)));
  // The second value is the column where the cell starts in the shown picture: 0 for 'A', one cell
  // width for the smiley.
  for (const auto& [code, column] : {std::pair{'A', 0}, std::pair{'\x01', width}}) {
    const auto first = static_cast<std::size_t>(code * (height + 2));
    EXPECT_EQ(preview[first], code == 'A' ? "{A}" : "");  // control codes: no comment
    for (int row = 0; row < height; ++row) {
      const std::string& drawn = art[static_cast<std::size_t>(1 + row)];
      // lines() trimmed the row, so it may end before the smiley's column. substr throws for a
      // start past the end; the min turns that case into an empty cell.
      std::string cell = drawn.substr(std::min(drawn.size(), static_cast<std::size_t>(column)),
                                      static_cast<std::size_t>(width));
      // A cell cut from the middle of a row can end in blanks, while the preview lines have been
      // trimmed, so it is trimmed the same way.
      cell.erase(cell.find_last_not_of(' ') + 1);
      EXPECT_EQ(preview[first + 1 + static_cast<std::size_t>(row)], cell)
          << int{code} << " row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, GlyphfontToGlyphrayTest,
    ::testing::Values(
        EndToEndCase{"/usr/share/consolefonts/Uni3-Terminus20x10.psf.gz", {}, 0},
        EndToEndCase{"/usr/share/consolefonts/Uni3-Terminus20x10.psf.gz", {}, 1},
        EndToEndCase{"/usr/share/fonts/X11/misc/6x13.pcf.gz", {}, 2},
        EndToEndCase{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", {"--size=14"}, 3},
        EndToEndCase{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", {"--size=14"}, 0}),
    [](const ::testing::TestParamInfo<EndToEndCase>& tested) {
      // The mode is part of the name because a font file appears with more than one mode, and
      // GoogleTest needs distinct test names within a suite.
      const std::string font(tested.param.font);
      return font_test::caseName(font.substr(font.rfind('/') + 1)) + "_mode" +
             std::to_string(tested.param.mode);
    });

}  // namespace
}  // namespace glyphray
