// glyphfont against what its surroundings can do to a run, on the real
// operating system: outputs that are devices, FIFOs, links or folders, a
// name the file system only just allows, a file-size limit, a closed pipe,
// a stop signal while the output waits for a reader, and names that would
// act on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <future>

#include "font_import/font_test_support.h"
#include "platform/program_control.h"

namespace glyphray {
namespace {

using posix_test::ControlledRun;
using posix_test::EndedProgram;
using posix_test::namesIn;
using posix_test::readFile;
using posix_test::writeFile;

class GlyphfontRobustnessTest : public ::testing::Test {
 protected:
  GlyphfontRobustnessTest() { writeFile(dir_ / "in.psf", font_); }
  ControlledRun run(std::vector<std::string> args) const {
    ControlledRun r;
    r.program = GLYPHFONT_BINARY;
    r.args = std::move(args);
    r.directory = dir_.path();
    return r;
  }
  unsigned kindOf(const std::string& name) const {
    struct stat info {};
    return ::lstat((dir_ / name).c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0u;
  }
  // 256 glyphs of 8 x 8: a .fnt of 7 + 2048 bytes.
  const std::string font_ = font_test::psf1(0, 8, std::string(256 * 8, '\x3C'));
  static constexpr std::size_t kFntSize = 2055;
  posix_test::TempDir dir_;
  posix_test::TempDir bin_;  // a copy of the program every user may run
};

TEST_F(GlyphfontRobustnessTest, OutputsThatAreNoRegularFile) {
  struct Case {
    std::string what;
    std::function<void()> make;
    std::string output;
    std::string error;  // standard error; empty for success
    std::function<void()> check;
    bool fifoReader = false;
    bool unprivileged = false;
  };
  std::vector<Case> cases = {
      {"a link to a file in a folder",
       [&] {
         ASSERT_EQ(::mkdir((dir_ / "fonts").c_str(), 0777), 0);
         writeFile(dir_ / "fonts/real.fnt", "old");
         ASSERT_EQ(::symlink("fonts/real.fnt", (dir_ / "out.fnt").c_str()), 0);
       },
       "out.fnt", "",
       [&] {
         EXPECT_EQ(kindOf("out.fnt"), unsigned{S_IFLNK});
         EXPECT_EQ(readFile(dir_ / "fonts/real.fnt").value_or("").size(), kFntSize);
         EXPECT_EQ(namesIn(dir_ / "fonts"), std::vector<std::string>{"real.fnt"});
       }},
      {"a FIFO with a reader", [&] { ASSERT_EQ(::mkfifo((dir_ / "out.fnt").c_str(), 0666), 0); },
       "out.fnt", "", [&] { EXPECT_EQ(kindOf("out.fnt"), unsigned{S_IFIFO}); }, true},
      {"a folder", [&] { ASSERT_EQ(::mkdir((dir_ / "out").c_str(), 0777), 0); }, "out",
       "glyphfont: out: is a folder, not a file\n", nullptr},
      {"a folder's name with a slash", [&] { ASSERT_EQ(::mkdir((dir_ / "out").c_str(), 0777), 0); },
       "out/", "glyphfont: out/: is a folder, not a file\n", nullptr},
      {"a name of 255 bytes", nullptr, std::string(251, 'n') + ".fnt", "",
       [&] {
         EXPECT_EQ(readFile(dir_ / (std::string(251, 'n') + ".fnt")).value_or("").size(), kFntSize);
       }},
      {"/dev/null as another user", nullptr, "/dev/null", "", nullptr, false, true},
  };
  if (posix_test::runningAsRoot()) {
    // /dev/null's own numbers in the test's folder: a run of faulty code
    // cannot replace the real one.
    cases.push_back(
        {"a character device",
         [&] { ASSERT_EQ(::mknod((dir_ / "null.fnt").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         "null.fnt", "", [&] { EXPECT_EQ(kindOf("null.fnt"), unsigned{S_IFCHR}); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : namesIn(dir_.path())) {
      if (name != "in.psf") std::system(("rm -rf '" + (dir_ / name) + "'").c_str());
    }
    if (c.make) c.make();
    std::future<std::string> received;
    if (c.fifoReader) {
      received =
          std::async(std::launch::async, [path = dir_ / c.output] { return *readFile(path); });
    }
    ControlledRun r = run({"in.psf", c.output});
    r.unprivileged = c.unprivileged;
    if (c.unprivileged) r.program = posix_test::copyForAnyUser(bin_, GLYPHFONT_BINARY);
    const EndedProgram ended = posix_test::runControlled(r);
    EXPECT_EQ(ended.err, c.error);
    EXPECT_EQ(ended.status, c.error.empty() ? 0 : 1);
    if (received.valid()) {
      EXPECT_EQ(received.get().size(), kFntSize);
    }
    for (const std::string& name : namesIn(dir_.path())) EXPECT_NE(name.front(), '.') << name;
    if (c.check) c.check();
  }
}

TEST_F(GlyphfontRobustnessTest, AFileSizeLimitOrAClosedPipeIsAMessageNotASignal) {
  writeFile(dir_ / "out.fnt", "old");
  ControlledRun limited = run({"in.psf", "out.fnt"});
  limited.maxFileSize = 1000;
  EndedProgram ended = posix_test::runControlled(limited);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "glyphfont: out.fnt: file too large (ulimit -f)\n");
  EXPECT_EQ(readFile(dir_ / "out.fnt"), "old");
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"in.psf", "out.fnt"}));

  // `glyphfont in.psf out.fnt | true`: the summary line meets a pipe
  // without a reader.
  ControlledRun closed = run({"in.psf", "out.fnt"});
  closed.outputGone = true;
  ended = posix_test::runControlled(closed);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"in.psf", "out.fnt"}));

  // A link like /dev/stdout on a pipe: the font goes down the pipe. The
  // link is the test's own, so that faulty code replaces it and not the
  // system's /dev/stdout.
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/1", (dir_ / "stdout").c_str()), 0);
  ControlledRun piped = run({"in.psf", "stdout"});
  piped.outputFd = pipeEnds[1];
  const posix_test::StartedProgram started = posix_test::startProgram(piped);
  ::close(pipeEnds[1]);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  ended = posix_test::finishProgram(started);
  EXPECT_EQ(ended.status, 0) << ended.err;
  ASSERT_GE(bytes.size(), kFntSize);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x07\x08\x00", 3));
}

TEST_F(GlyphfontRobustnessTest, AStopSignalWhileTheOutputWaitsForAReaderEndsTheRun) {
  ASSERT_EQ(::mkfifo((dir_ / "out.fnt").c_str(), 0666), 0);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    const posix_test::StartedProgram started = posix_test::startProgram(run({"in.psf", "out.fnt"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the open
    ::kill(started.pid, signal_number);
    const EndedProgram ended = posix_test::finishProgram(started);
    EXPECT_EQ(ended.signal, signal_number);
    EXPECT_EQ(kindOf("out.fnt"), unsigned{S_IFIFO});
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"in.psf", "out.fnt"}));
  }
}

TEST_F(GlyphfontRobustnessTest, NamesAreShownWithoutActingOnTheTerminal) {
  const std::string name = "font\x1b[2J\xE9\x07.psf";
  const EndedProgram ended = posix_test::runControlled(run({name, "out.fnt"}));
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "glyphfont: font\\x1b[2J\\xe9\\x07.psf: No such file or directory\n");
}

}  // namespace
}  // namespace glyphray
