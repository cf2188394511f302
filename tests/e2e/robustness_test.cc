// The program against what its surroundings can do to a run, on the real
// operating system: closed standard streams, a font that is a FIFO, a
// folder that cannot be listed, a file-size limit, stop signals in the
// middle of a character, and a second run on the same names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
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
using e2e_test::sourceFile;
using posix_test::namesIn;

// `text` up to and including the `count`-th `marker`.
std::string throughMarker(const std::string& text, std::string_view marker, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find(marker, end) + marker.size();
  return text.substr(0, end);
}

// Bytes written into a pipe or FIFO and not yet read.
int unread(int fd) {
  int count = 0;
  ::ioctl(fd, FIONREAD, &count);
  return count;
}

bool eventually(const std::function<bool()>& done, int timeoutMs = 20'000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void writeAll(int fd, std::string_view bytes) {
  posix_test::check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                    "write");
}

// What a started run has written to its standard output so far.
std::string outputSoFar(const posix_test::StartedRun& run) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  for (off_t at = 0; (n = ::pread(run.out, buffer, sizeof buffer, at)) > 0; at += n) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

class RobustnessTest : public ::testing::Test {
 protected:
  RobustnessTest() { writeFile(dir_ / "SAMPLE.FNT", font_); }

  RunOptions options(std::vector<std::string> args) const {
    RunOptions o;
    o.directory = dir_.path();
    o.args = std::move(args);
    o.input = std::string(16, 'x');  // more keys than characters
    return o;
  }
  std::string at(std::string_view name) const { return dir_ / name; }

  const std::string font_ = sourceFile("examples/SAMPLE.FNT");
  const std::string console_ = sourceFile("tests/data/sample_mode3.console");
  const std::string scene_ = sourceFile("tests/data/sample_mode3.dat");
  const std::string preview_ = sourceFile("tests/data/sample.deb");
  TempDir dir_;
};

TEST_F(RobustnessTest, ClosedStandardStreamsReceiveNothingOfTheRun) {
  // The scene file's two header lines: all there is when a closed standard
  // input ends the run at its first key check.
  const std::string sceneHeader =
      scene_.substr(0, scene_.find("\r\n", scene_.find("\r\n") + 2) + 2);
  struct Case {
    const char* what;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"standard input", {0}},  {"standard output", {1}},
      {"standard error", {2}},  {"standard input and output", {0, 1}},
      {"all three", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "SAMPLE.FNT", font_);
    RunOptions o = options({"-3", "sample"});
    o.directory = dir.path();
    o.closedStreams = c.closed;
    const RunResult result = posix_test::runGlyphray(o);
    const bool noInput = c.closed.front() == 0;
    const bool noOutput = std::find(c.closed.begin(), c.closed.end(), 1) != c.closed.end();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fileOrMissing(dir / "SAMPLE.FNT"), font_);
    EXPECT_EQ(fileOrMissing(dir / "SAMPLE.dat"), noInput ? sceneHeader : scene_);
    EXPECT_EQ(fileOrMissing(dir / "SAMPLE.deb"), noInput ? "" : preview_);
    EXPECT_EQ(result.output, noOutput ? "" : console_);
  }
}

TEST_F(RobustnessTest, AFifoFontIsReadToItsEndAndConverted) {
  ASSERT_EQ(::unlink(at("SAMPLE.FNT").c_str()), 0);
  ASSERT_EQ(::mkfifo(at("SAMPLE.FNT").c_str(), 0666), 0);
  const posix_test::StartedRun run = posix_test::startGlyphray(options({"-3", "sample"}));
  // Waits until the run has opened the other end for reading.
  const int writer = ::open(at("SAMPLE.FNT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  writeAll(writer, font_);
  ::close(writer);
  const RunResult result = posix_test::finishGlyphray(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console_);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.dat")), scene_);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.deb")), preview_);
}

TEST_F(RobustnessTest, AFolderThatCannotBeListedFailsTheOpenAndCreatesNothing) {
  struct Case {
    const char* what;
    std::string folder;  // made without read permission, below the run's directory
    std::string tail;
    bool fontInFolder;  // ROMAN.fnt present under its exact name
    FailureLocation where;
  };
  const Case cases[] = {
      {"the working directory, for the font", ".", "roman", false, location::kOpenFontFile},
      {"a folder on the path, for the font", "SUB", "sub\\roman", false, location::kOpenFontFile},
      {"the working directory, for the scene file", ".", "roman", true, location::kOpenSceneFile},
  };
  const std::string font = fontFile(1, 65, 8, 1, 1, "\x81");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir / c.folder;
    if (c.folder != ".") {
      ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    }
    if (c.fontInFolder) writeFile(folder + "/ROMAN.fnt", font);
    const std::vector<std::string> before = namesIn(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0333), 0);  // write and search, no listing
    RunOptions o;
    o.directory = dir.path();
    o.args = {c.tail};
    o.unprivileged = true;
    const RunResult result = posix_test::runGlyphray(o);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, crlfLines({kTitle, "Generating Spheres"}) +
                                 report("Path/File access error", c.where));
    EXPECT_EQ(namesIn(folder), before);
  }
}

TEST_F(RobustnessTest, AFileSizeLimitIsADiskFull) {
  constexpr std::size_t kLimit = 4096;
  ASSERT_GT(scene_.size(), kLimit);
  ASSERT_LT(preview_.size(), kLimit);
  RunOptions o = options({"-3", "sample"});
  o.maxFileSize = kLimit;
  const RunResult result = posix_test::runGlyphray(o);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, console_ + report("Disk full", location::kWriteFile));
  EXPECT_EQ(fileOrMissing(at("SAMPLE.dat")), scene_.substr(0, kLimit));
  const std::string preview = fileOrMissing(at("SAMPLE.deb"));
  EXPECT_FALSE(preview.empty());
  EXPECT_TRUE(preview_.starts_with(preview)) << "closed with its text";
  EXPECT_EQ(fileOrMissing(at("SAMPLE.FNT")), font_);
}

TEST_F(RobustnessTest, AStopSignalInTheMiddleOfACharacterEndsTheRunAfterIt) {
  // 100 characters of 8 by 64: the font reader's first 4,096 bytes end in
  // the middle of character 64, where the run waits for the FIFO's writer
  // while the signal comes.
  constexpr int kCharacters = 100;
  const std::string font =
      fontFile(kCharacters, 32, 8, 64, 64, std::string(kCharacters * 64, '\x42'));
  struct Case {
    const char* what;
    int signal;
    int blocks;  // complete characters in both files
    bool endsBySignal;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 64, true},
      {"SIGHUP", SIGHUP, 64, true},
      // Redirected input: SIGINT is the terminal's Ctrl-C, which does not
      // stop a run.
      {"SIGINT", SIGINT, kCharacters, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "ROMAN.FNT").c_str(), 0666), 0);
    RunOptions o;
    o.directory = dir.path();
    o.args = {"roman"};  // standard input /dev/zero: a key that is dropped at every check
    const posix_test::StartedRun run = posix_test::startGlyphray(o);
    const int writer = ::open((dir / "ROMAN.FNT").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    writeAll(writer, std::string_view(font).substr(0, 4096));
    ASSERT_TRUE(eventually([&] { return unread(writer) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the wait
    ::kill(run.pid, c.signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    writeAll(writer, std::string_view(font).substr(4096));
    ::close(writer);
    const RunResult result = posix_test::finishGlyphray(run);
    if (c.endsBySignal) {
      EXPECT_EQ(result.signal, c.signal);
    } else {
      EXPECT_EQ(result.status, 0);
    }
    const std::string scene = fileOrMissing(dir / "ROMAN.dat");
    const std::string preview = fileOrMissing(dir / "ROMAN.deb");
    EXPECT_EQ(countOf(scene, "   END_OBJECT\r\n"), static_cast<std::size_t>(c.blocks));
    EXPECT_EQ(countOf(scene, "DECLARE Char_"), static_cast<std::size_t>(c.blocks));
    EXPECT_TRUE(scene.ends_with("   END_OBJECT\r\n"));
    EXPECT_EQ(countOf(preview, "--------\r\n"), static_cast<std::size_t>(c.blocks));
    EXPECT_TRUE(preview.ends_with(" #    # \r\n--------\r\n"));
    EXPECT_EQ(result.output.find("line No line number"), std::string::npos);
  }
}

TEST_F(RobustnessTest, AStopSignalEndsAWaitForTheNextKeyByte) {
  int keys[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  RunOptions o = options({"-3", "sample"});
  o.inputFd = keys[0];
  const posix_test::StartedRun run = posix_test::startGlyphray(o);
  ::close(keys[0]);
  writeAll(keys[1], "ab");  // two characters, then the run waits at the third key check
  ASSERT_TRUE(eventually([&] { return unread(keys[1]) == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(run.pid, SIGTERM);
  const RunResult result = posix_test::finishGlyphray(run);
  ::close(keys[1]);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.output, console_);
  const std::string scene = fileOrMissing(at("SAMPLE.dat"));
  EXPECT_EQ(countOf(scene, "   END_OBJECT\r\n"), 2u);
  EXPECT_TRUE(scene_.starts_with(scene) && scene.ends_with("   END_OBJECT\r\n"));
  EXPECT_EQ(fileOrMissing(at("SAMPLE.deb")), throughMarker(preview_, "--------\r\n", 2));
}

TEST_F(RobustnessTest, ASecondRunOnTheSameNamesIsRefusedAndTheFirstCompletesWhole) {
  int keys[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  RunOptions first = options({"-3", "sample"});
  first.inputFd = keys[0];
  const posix_test::StartedRun run = posix_test::startGlyphray(first);
  ::close(keys[0]);
  // The report is written after both outputs are open; the run then waits
  // at its first key check with both locked.
  ASSERT_TRUE(eventually([&] { return outputSoFar(run) == console_; }));

  const RunResult second = posix_test::runGlyphray(options({"-3", "sample"}));
  EXPECT_EQ(second.status, 255);
  EXPECT_EQ(second.output, crlfLines({kTitle, "Generating Boxes"}) +
                               report("Permission denied", location::kOpenSceneFile));

  writeAll(keys[1], std::string(16, 'x'));
  ::close(keys[1]);
  const RunResult result = posix_test::finishGlyphray(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console_);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.dat")), scene_);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.deb")), preview_);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.FNT")), font_);

  // The locks go with the run: the next one on the same names is free.
  EXPECT_EQ(posix_test::runGlyphray(options({"-3", "sample"})).status, 0);
  EXPECT_EQ(fileOrMissing(at("SAMPLE.dat")), scene_);
}

}  // namespace
}  // namespace glyphray
