/*
 * Tests the search for POV-Ray on the PATH, the check that a file is a PNG of the right size, and
 * a render run that leaves a picture only if it succeeded. The failure and signal tests run a
 * shell script in POV-Ray's place. It lives in a folder of its own, so a listing of the scene
 * folder shows just what the run left there.
 */
#include "render/povray_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "base/tool_error.h"
#include "platform/posix_support.h"
#include "platform/program_control.h"

namespace glyphray {
namespace {

using posix_test::namesIn;
using posix_test::TempDir;
using posix_test::writeFile;

// Sets PATH and the working folder for one test; puts both back.
class PathAndFolder {
 public:
  PathAndFolder(const std::string& path, const std::string& folder) {
    if (const char* old = std::getenv("PATH")) oldPath_ = old;
    // With a null buffer getcwd allocates one of the right size, which has to be freed here.
    char* cwd = ::getcwd(nullptr, 0);
    oldFolder_ = cwd;
    std::free(cwd);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(::chdir(folder.c_str()), 0);
  }
  ~PathAndFolder() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    EXPECT_EQ(::chdir(oldFolder_.c_str()), 0);
  }
  // A copy would put PATH and folder back a second time, perhaps in the middle of another test.
  PathAndFolder(const PathAndFolder&) = delete;
  PathAndFolder& operator=(const PathAndFolder&) = delete;

 private:
  std::string oldPath_;
  std::string oldFolder_;
};

TEST(PovrayRunnerTest, OnlyAbsolutePathEntriesAreSearched) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "bin").c_str(), 0777), 0);
  writeFile(dir / "povray", "#!/bin/sh\n", 0755);
  writeFile(dir / "bin/povray", "#!/bin/sh\n", 0755);
  const struct {
    std::string path;
    std::optional<std::string> found;
  } cases[] = {
      {"", std::nullopt},
      {":", std::nullopt},
      {".", std::nullopt},
      {"bin", std::nullopt},
      {"./bin::", std::nullopt},
      {dir / "bin", dir / "bin/povray"},
      {dir / "bin/", dir / "bin/povray"},
      {"bin:" + dir.path(), dir / "povray"},
  };
  for (const auto& c : cases) {
    // The working folder holds a povray both directly and in bin, so a search that followed ".",
    // "bin" or an empty entry would find one and fail the case.
    const PathAndFolder scope(c.path, dir.path());
    EXPECT_EQ(findOnPath("povray"), c.found) << "PATH=" << c.path;
  }
}

TEST(PovrayRunnerTest, APngCountsOnlyWithItsSignatureAndTheSizeAsked) {
  // The length is given because the bytes contain zeros, at which a plain literal would end. Width
  // and height are big-endian at offsets 16 and 20: 0x28 is 40 and 0x1e is 30. Cutting to 23 bytes
  // below loses the last byte of the height.
  const std::string png40x30("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x28\0\0\0\x1e\x08\x02", 26);
  EXPECT_TRUE(isPngOfSize(png40x30, 40, 30));
  EXPECT_FALSE(isPngOfSize(png40x30, 30, 40));
  EXPECT_FALSE(isPngOfSize(png40x30.substr(0, 23), 40, 30));
  std::string notPng = png40x30;
  notPng[1] = 'p';
  EXPECT_FALSE(isPngOfSize(notPng, 40, 30));
  std::string otherChunk = png40x30;
  otherChunk.replace(12, 4, "IDAT");
  EXPECT_FALSE(isPngOfSize(otherChunk, 40, 30));
}

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() { writeFile(dir_ / "scene.pov", "camera {}\n"); }
  RenderJob job(const std::string& script) const {
    writeFile(bin_ / "povray", script, 0755);
    RenderJob j;
    j.folder = dir_.path();
    j.sceneName = "scene.pov";
    j.imageName = ".picture.AbC123.png";
    j.width = 40;
    j.height = 30;
    // Error messages name the picture this way, not by the hidden file that POV-Ray writes.
    j.shownName = "pic.png";
    j.program = bin_ / "povray";
    return j;
  }
  TempDir dir_;
  TempDir bin_;
};

TEST_F(RenderTest, TheRealPovrayRendersAndLeavesOnlyThePicture) {
  if (!posix_test::exists("/usr/bin/povray")) GTEST_SKIP() << "POV-Ray is not installed";
  writeFile(dir_ / "scene.pov",
            "camera { location <0, 0, -5> look_at 0 }\nlight_source { <0, 5, -5> rgb 1 }\n"
            "sphere { 0, 1 pigment { rgb 1 } }\n");
  // Used for its other fields only; the empty script it installs is not run, as the next line
  // names the real program.
  RenderJob j = job("");
  j.program = "/usr/bin/povray";
  renderWithPovray(j);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{".picture.AbC123.png", "scene.pov"}));
  EXPECT_TRUE(isPngOfSize(posix_test::readFile(dir_ / ".picture.AbC123.png").value_or(""), 40, 30));
}

TEST_F(RenderTest, AFailureLeavesNeitherPictureNorStateFile) {
  const struct {
    const char* what;
    std::string then;
    std::string message;
  } cases[] = {
      {"failing", "printf 'bad \\033[2J\\303\\n'; exit 3",
       "pic.png: POV-Ray failed with exit status 3; the end of its log:\n  bad \\x1b[2J\\xc3"},
      {"ended by a signal", "kill -9 $$",
       "pic.png: POV-Ray was ended by signal 9; the end of its log:"},
      {"not a PNG", "exit 0",
       "pic.png: POV-Ray wrote no PNG picture of 40x30; the end of its log:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays empty if nothing is thrown, so a failure that goes unreported fails the comparison as
    // well.
    std::string message;
    try {
      renderWithPovray(job(posix_test::fakePovray("", c.then)));
    } catch (const ToolError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"scene.pov"});
  }
}

TEST_F(RenderTest, AStopSignalEndsPovrayFirst) {
  const std::string pidFile = bin_ / "pid";
  const RenderJob j = job(posix_test::fakePovray(pidFile, "sleep 60 & wait"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The forked child must not return into the test framework, where it would run the remaining
    // tests and remove the parent's folders. So exceptions end here, and _exit skips the
    // destructors.
    try {
      renderWithPovray(j);
    } catch (...) {
    }
    ::_exit(0);
  }
  // The signal may be sent only once the script runs, or the child could die before there is a
  // POV-Ray to end.
  ASSERT_TRUE(posix_test::eventually([&] { return posix_test::exists(pidFile); }));
  const pid_t povray = std::stoi(posix_test::readFile(pidFile).value_or("0"));
  ::kill(child, SIGTERM);
  const int status = posix_test::waitFor(child);
  // The child has to die of the signal itself. A normal exit, even after tidying up, would hide
  // from its caller that it was stopped.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(posix_test::eventually([&] { return !posix_test::running(povray); }, 5000));
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"scene.pov"});
}

}  // namespace
}  // namespace glyphray
