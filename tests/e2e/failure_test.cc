// The failure path of the real program on the real file system: each way a
// run can fail, with the console text, the exit status and what becomes of
// every file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/failure_locations.h"
#include "e2e/e2e_support.h"
#include "output/text_channel.h"
#include "platform/posix_support.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using posix_test::exists;
using posix_test::fontFile;
using posix_test::readFile;
using posix_test::RunOptions;
using posix_test::RunResult;
using posix_test::TempDir;
using posix_test::writeFile;

using e2e_test::countOf;
using e2e_test::fileOrMissing;
using e2e_test::kTitle;
using e2e_test::report;

// Gives each test its own directory to run the program in, so files left by one test cannot change
// what another finds.
class FailureRunTest : public ::testing::Test {
 protected:
  // `unprivileged` matters to the tests that set file modes: the superuser may read and write
  // regardless of permission bits, so those runs would not meet the refusal under test.
  RunResult run(std::vector<std::string> args, bool unprivileged = false) {
    RunOptions options;
    options.directory = dir_.path();
    options.args = std::move(args);
    options.unprivileged = unprivileged;
    return posix_test::runGlyphray(options);
  }
  std::string at(std::string_view name) const { return dir_ / name; }

  TempDir dir_;
};

TEST_F(FailureRunTest, YSizeZeroIsADivisionByZeroAfterTheReportAndTheSceneHeader) {
  writeFile(at("ROMAN.fnt"), fontFile(1, 65, 8, 0, 8, ""));
  const RunResult result = run({"roman"});
  EXPECT_EQ(result.status, 255);
  // The 7 bytes are the header alone, since no row bytes were given. The size lines are already on
  // the console when the division by Y-size 0 fails.
  EXPECT_EQ(result.output,
            crlfLines({kTitle, "Generating Spheres",
                       "'ROMAN.fnt' is     7 bytes long,   1 characters, starting  @  65",
                       "                     X-size=  8 , Y-size=  0 ,   8 bytes/char"}) +
                report("Division by zero", location::kScale));
  // The scene file has received its two header lines by then, while the preview file was created
  // but no glyph reached it.
  EXPECT_EQ(fileOrMissing(at("ROMAN.dat")),
            crlfLines({"{'ROMAN.fnt' is     7 bytes long,   1 characters, starting  @  65 }",
                       "{                     X-size=  8 , Y-size=  0 ,   8 bytes/char }"}));
  EXPECT_EQ(fileOrMissing(at("ROMAN.deb")), "");
}

TEST_F(FailureRunTest, AMissingFontIsCreatedEmptyAndThenDividesByZero) {
  const RunResult result = run({"-2", "NOFONT"});
  EXPECT_EQ(result.status, 255);
  // The empty font supplies no header bytes: the first code and the sizes show as 0, and the count
  // shows as 256. Y-size 0 then ends the run just as in the test above.
  EXPECT_EQ(result.output,
            crlfLines({kTitle, "Generating Dots",
                       "'NOFONT.fnt' is     0 bytes long, 256 characters, starting  @   0",
                       "                     X-size=  0 , Y-size=  0 ,   0 bytes/char"}) +
                report("Division by zero", location::kScale));
  EXPECT_EQ(fileOrMissing(at("NOFONT.fnt")), "");
}

TEST_F(FailureRunTest, AFullDiskKeepsThePreviewUpToTheFailure) {
  // Wide empty glyphs: the preview grows far faster than the scene file, so
  // it has written whole blocks and holds a part block when the scene
  // file's first block meets the full disk.
  const std::string font = fontFile(10, 65, 64, 16, 128, std::string(10 * 128, '\0'));
  // A run without a fault, in a directory of its own, supplies the complete preview to compare
  // with.
  TempDir normalDir;
  writeFile(normalDir / "ROMAN.fnt", font);
  RunOptions normal;
  normal.directory = normalDir.path();
  normal.args = {"ROMAN"};
  ASSERT_EQ(posix_test::runGlyphray(normal).status, 0);
  const std::string fullPreview = fileOrMissing(normalDir / "ROMAN.deb");

  writeFile(at("ROMAN.fnt"), font);
  // Linux's /dev/full can be opened for writing but fails writes with "no space left", so the
  // scene file opens normally and the failure comes at its first block.
  ASSERT_EQ(::symlink("/dev/full", at("ROMAN.dat").c_str()), 0);
  const RunResult result = run({"ROMAN"});
  EXPECT_EQ(result.status, 255);
  // 1,287 is the 7 header bytes plus 10 characters of 128 bytes. A row of 64 pixels takes 8 bytes,
  // and 16 rows make the 128.
  EXPECT_EQ(result.output,
            crlfLines({kTitle, "Generating Spheres",
                       "'ROMAN.fnt' is 1,287 bytes long,  10 characters, starting  @  65",
                       "                     X-size= 64 , Y-size= 16 , 128 bytes/char"}) +
                report("Disk full", location::kWriteFile));
  const std::string preview = fileOrMissing(at("ROMAN.deb"));
  // More than one 512-byte block shows that the preview had been written to during the run; a size
  // below the full one shows that the run stopped early.
  EXPECT_GT(preview.size(), 512u);
  EXPECT_LT(preview.size(), fullPreview.size());
  EXPECT_NE(preview.size() % 512, 0u) << "the part block was written out at the close";
  // The exact stopping point is left open. Whatever was kept must be the unaltered beginning of
  // the full preview.
  EXPECT_EQ(preview, fullPreview.substr(0, preview.size()));
  EXPECT_EQ(fileOrMissing(at("ROMAN.fnt")), font);
}

TEST_F(FailureRunTest, OpenFailuresNameTheirCause) {
  const std::string font = fontFile(1, 65, 8, 8, 8, std::string(8, '\x55'));
  // Both output files are opened before the font's size lines are printed, so every case here,
  // whichever open fails, has just these two lines ahead of the report.
  const std::string head = crlfLines({kTitle, "Generating Spheres"});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> directories;  // made before the run
    std::string message;
    FailureLocation where;
  };
  // The directory roman.DEB blocks the preview file even though its case differs from the
  // argument's, so existing names are matched without regard to case. The backslash in the third
  // case separates a directory from the file name.
  const Case cases[] = {
      {"output name that is a directory",
       {"ROMAN"},
       {"ROMAN.dat"},
       "Path/File access error",
       location::kOpenSceneFile},
      {"preview name that is a directory",
       {"ROMAN"},
       {"roman.DEB"},
       "Path/File access error",
       location::kOpenPreviewFile},
      {"missing directory on the path",
       {"NODIR\\ROMAN"},
       {},
       "Path not found",
       location::kOpenFontFile},
      {"bad character in the name", {"ROM;AN"}, {}, "Bad file name", location::kOpenFontFile},
      {"wildcard in the name", {"ROMAN*"}, {}, "Bad file name", location::kOpenFontFile},
      {"drive letter", {"A:ROMAN"}, {}, "Device unavailable", location::kOpenFontFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case, because a directory made to block one case's output would
    // also block the later ones.
    TempDir dir;
    writeFile(dir / "ROMAN.fnt", font);
    for (const std::string& d : c.directories) ASSERT_EQ(::mkdir((dir / d).c_str(), 0755), 0);
    RunOptions options;
    options.directory = dir.path();
    options.args = c.args;
    const RunResult result = posix_test::runGlyphray(options);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, head + report(c.message, c.where));
    EXPECT_EQ(fileOrMissing(dir / "ROMAN.fnt"), font);
  }
  EXPECT_FALSE(exists(at("NODIR")));
}

TEST_F(FailureRunTest, AFontNamedLikeAnOutputIsAlreadyOpenAndStaysUntouched) {
  const std::string font = fontFile(2, 65, 8, 8, 8, std::string(16, '\x3C'));
  struct Case {
    const char* onDisk;
    const char* tail;
    FailureLocation where;
    bool sceneEmptied;
  };
  // The scene file is opened before the preview file. A font ending in .DAT therefore collides at
  // the first output, while one ending in .DEB collides only at the second, after the scene file
  // has been opened and emptied.
  const Case cases[] = {
      {"ROMAN.DAT", "ROMAN.DAT", location::kOpenSceneFile, false},
      {"roman.dat", "roman.dat", location::kOpenSceneFile, false},
      {"ROMAN.DEB", "roman.deb", location::kOpenPreviewFile, true},
      {"Roman.Deb", "ROMAN.DEB", location::kOpenPreviewFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    TempDir dir;
    writeFile(dir / c.onDisk, font);
    // Old text is put in place so that an empty file afterwards proves it was emptied, not merely
    // created.
    const std::string oldScene = "an old scene file, longer than nothing";
    if (c.sceneEmptied) writeFile(dir / "ROMAN.dat", oldScene);
    RunOptions options;
    options.directory = dir.path();
    options.args = {"-1", c.tail};
    const RunResult result = posix_test::runGlyphray(options);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output,
              crlfLines({kTitle, "Generating Squares"}) + report("File already open", c.where));
    // Opening an output empties it, so the clash has to be noticed before the file is created
    // again; otherwise the font would be lost here.
    EXPECT_EQ(fileOrMissing(dir / c.onDisk), font);
    if (c.sceneEmptied) {
      EXPECT_EQ(fileOrMissing(dir / "ROMAN.dat"), "");
    }
  }
}

TEST_F(FailureRunTest, NoFurtherFileIsTooManyFiles) {
  if (posix_test::kSanitized) GTEST_SKIP() << "the sanitizer runtime needs descriptors";
  const std::string font = fontFile(1, 65, 8, 8, 8, std::string(8, '\x18'));
  writeFile(at("ROMAN.fnt"), font);
  RunOptions options;
  options.directory = dir_.path();
  options.args = {"ROMAN"};
  options.maxOpenFiles = 4;  // standard input, output, error and the font file
  const RunResult result = posix_test::runGlyphray(options);
  EXPECT_EQ(result.status, 255);
  // Descriptors 0 to 3 are taken once the font is open, so the scene file is the first to be
  // refused, before the size lines are printed.
  EXPECT_EQ(result.output, crlfLines({kTitle, "Generating Spheres"}) +
                               report("Too many files", location::kOpenSceneFile));
  EXPECT_EQ(fileOrMissing(at("ROMAN.fnt")), font);
  EXPECT_FALSE(exists(at("ROMAN.dat")));
}

TEST_F(FailureRunTest, AFontThatMayOnlyBeReadIsConvertedInFull) {
  // One byte makes a row of 8 pixels, the highest bit leftmost: 0x81 is 10000001 and appears as "#
  // #", 0x42 is 01000010 and appears as " #    # ".
  const std::string font = fontFile(3, 65, 8, 2, 2, "\x81\x42\x24\x18\xFF\x00");
  writeFile(at("ROMAN.fnt"), font, 0444);
  const RunResult result = run({"-3", "ROMAN"}, true);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(fileOrMissing(at("ROMAN.fnt")), font);
  const std::string scene = fileOrMissing(at("ROMAN.dat"));
  // One END_OBJECT for each of the three characters, and the check below allows nothing after the
  // last.
  EXPECT_EQ(countOf(scene, "   END_OBJECT\r\n"), 3u);
  EXPECT_TRUE(scene.ends_with("   END_OBJECT\r\n"));
  EXPECT_EQ(fileOrMissing(at("ROMAN.deb")),
            crlfLines({"{A}", "#      #", " #    # ", "--------", "{B}", "  #  #  ", "   ##   ",
                       "--------", "{C}", "########", "        ", "--------"}));
}

TEST_F(FailureRunTest, AFontThatMayOnlyBeWrittenFailsAtItsFirstRead) {
  const std::string font = fontFile(1, 65, 8, 8, 8, std::string(8, '\x18'));
  // Mode 0222 lets the font be opened but not read. The failure thus comes after both outputs have
  // been created, and they stay empty.
  writeFile(at("ROMAN.fnt"), font, 0222);
  const RunResult result = run({"ROMAN"}, true);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, crlfLines({kTitle, "Generating Spheres"}) +
                               report("Path/File access error", location::kReadFont));
  EXPECT_EQ(fileOrMissing(at("ROMAN.fnt")), font);
  EXPECT_EQ(fileOrMissing(at("ROMAN.dat")), "");
  EXPECT_EQ(fileOrMissing(at("ROMAN.deb")), "");
}

TEST_F(FailureRunTest, AnOutputThatMayNotBeWrittenIsRefused) {
  const std::string font = fontFile(1, 65, 8, 8, 8, std::string(8, '\x18'));
  writeFile(at("ROMAN.fnt"), font);
  // The preview is the last file to be opened. Its old text must survive, so the refusal has to
  // come before any emptying.
  writeFile(at("ROMAN.deb"), "protected preview", 0444);
  const RunResult result = run({"ROMAN"}, true);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, crlfLines({kTitle, "Generating Spheres"}) +
                               report("Path/File access error", location::kOpenPreviewFile));
  EXPECT_EQ(fileOrMissing(at("ROMAN.deb")), "protected preview");
  EXPECT_EQ(fileOrMissing(at("ROMAN.dat")), "") << "created before the refusal, left empty";
}

TEST_F(FailureRunTest, ACodePastTheByteRangeWithAPrintableLowPartIsAnIllegalFunctionCall) {
  // Codes 200 to 299; 256 to 287 have empty comment texts, 288 (0x120) ends
  // the run while its declaration line is being written.
  writeFile(at("ROMAN.fnt"), fontFile(100, 200, 8, 1, 1, std::string(100, '\x81')));
  const RunResult result = run({"ROMAN"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output,
            crlfLines({kTitle, "Generating Spheres",
                       "'ROMAN.fnt' is   107 bytes long, 100 characters, starting  @ 200",
                       "                     X-size=  8 , Y-size=  1 ,   1 bytes/char"}) +
                report("Illegal function call", location::kCommentText));
  const std::string scene = fileOrMissing(at("ROMAN.dat"));
  // Codes 200 to 287 are 88 complete characters; 288 adds an 89th declaration but no END_OBJECT.
  // The name in that last declaration shows 20, the low two hex digits of 0x120.
  EXPECT_EQ(countOf(scene, "DECLARE Char_"), 89u);
  EXPECT_EQ(countOf(scene, "   END_OBJECT\r\n"), 88u);
  // The last line ends after the equals sign: the closing writes out what was pending and adds
  // neither a line end nor the rest of the object.
  EXPECT_TRUE(scene.ends_with("   END_OBJECT\r\n\r\nDECLARE Char_20 = "));
  const std::string preview = fileOrMissing(at("ROMAN.deb"));
  EXPECT_TRUE(preview.ends_with("\r\n#      #\r\n--------\r\n")) << "code 287 is complete";
  // The dashes follow a finished glyph, so their number equals that of the complete characters.
  EXPECT_EQ(countOf(preview, "--------\r\n"), 88u);
}

TEST_F(FailureRunTest, ARowShorterThanTheWidthFailsInTheFirstRowOfTheFirstCharacter) {
  // X-size 16 needs two bytes a row; 2 bytes per character over 2 rows give
  // one.
  writeFile(at("ROMAN.fnt"), fontFile(3, 65, 16, 2, 2, std::string("\xFF\x00\x00\x00", 4)));
  const RunResult result = run({"ROMAN"});
  EXPECT_EQ(result.status, 255);
  // 11 bytes are the 7 of the header plus the 4 row bytes given. Three characters of 2 bytes would
  // need 6, but the run fails in the first row, before the shortage could matter.
  EXPECT_EQ(result.output,
            crlfLines({kTitle, "Generating Spheres",
                       "'ROMAN.fnt' is    11 bytes long,   3 characters, starting  @  65",
                       "                     X-size= 16 , Y-size=  2 ,   2 bytes/char"}) +
                report("Illegal function call", location::kTakeRowByte));
  // The row's single byte, 0xFF, gives eight marks. The ninth pixel needs a second byte, which
  // this row does not have, and asking for it raises the failure.
  EXPECT_EQ(fileOrMissing(at("ROMAN.deb")), "{A}\r\n########") << "the row stays open";
  const std::string scene = fileOrMissing(at("ROMAN.dat"));
  EXPECT_EQ(countOf(scene, "          SPHERE <"), 8u);
  // The eight spheres match the eight marks in the preview. The UNION stays unfinished, as nothing
  // is added to the scene after the failure.
  EXPECT_TRUE(
      scene.ends_with("       UNION\r\n          SPHERE < 1  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 2  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 3  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 4  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 5  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 6  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 7  1 0> 0.5 END_SPHERE\r\n"
                      "          SPHERE < 8  1 0> 0.5 END_SPHERE\r\n"));
}

TEST_F(FailureRunTest, AConsoleReaderThatHasGoneCostsOnlyTheConsoleText) {
  writeFile(at("ROMAN.fnt"), fontFile(2, 65, 8, 1, 1, "\x80\x01"));
  RunOptions options;
  options.directory = dir_.path();
  options.args = {"ROMAN"};
  options.outputGone = true;
  const RunResult result = posix_test::runGlyphray(options);
  // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process. Signal
  // 0 shows that the program outlived it, and status 0 that the lost console text did not count as
  // a failure.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(countOf(fileOrMissing(at("ROMAN.dat")), "   END_OBJECT\r\n"), 2u);
}

}  // namespace
}  // namespace glyphray
