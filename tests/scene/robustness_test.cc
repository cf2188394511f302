// glyphscene against what its surroundings can do to a run, on the real
// operating system: outputs that cannot all be written, a full disk at the
// second output, stop signals while POV-Ray renders, a POV-Ray that fails or
// writes anything but the picture, a closed pipe, a PATH with relative
// entries, names the file system only just allows, and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix_support.h"
#include "platform/program_control.h"
#include "scene/scene_test_support.h"

namespace glyphray {
namespace {

using posix_test::ControlledRun;
using posix_test::EndedProgram;
using posix_test::exists;
using posix_test::namesIn;
using posix_test::readFile;
using posix_test::TempDir;
using posix_test::writeFile;

class SceneRobustnessTest : public ::testing::Test {
 protected:
  SceneRobustnessTest() {
    writeFile(dir_ / "s3.dat", scene_test::sampleScene(3));
    resetOutputs();
  }
  // The outputs of an earlier run, "old inc", "old stl" and "old obj"; no
  // other file but the scene file and `keep`.
  void resetOutputs(const std::string& keep = "") const {
    for (const std::string& name : namesIn(dir_.path())) {
      if (name != "s3.dat" && name != keep) ::unlink((dir_ / name).c_str());
    }
    writeFile(dir_ / "first.inc", "old inc");
    writeFile(dir_ / "first.stl", "old stl");
    writeFile(dir_ / "first.obj", "old obj");
  }
  // No temporary of any kind: no hidden name.
  void expectNoTemporary() const {
    for (const std::string& name : namesIn(dir_.path())) EXPECT_NE(name.front(), '.') << name;
  }
  ControlledRun run(std::vector<std::string> args) const {
    ControlledRun r;
    r.program = GLYPHSCENE_BINARY;
    r.args = std::move(args);
    r.directory = dir_.path();
    return r;
  }
  // The outputs made before the run, as they were, and nothing else in
  // the folder but `made`.
  void expectUntouched(std::vector<std::string> made = {}) const {
    for (const std::string name : {"inc", "stl", "obj"}) {
      EXPECT_TRUE(readFile(dir_ / ("first." + name)) == "old " + name)
          << "first." << name << " replaced";
    }
    made.insert(made.end(), {"first.inc", "first.obj", "first.stl", "s3.dat"});
    std::sort(made.begin(), made.end());
    EXPECT_EQ(namesIn(dir_.path()), made);
  }
  // A PATH whose povray is `script` (then the system's folders).
  std::string fakePath(const std::string& script) const {
    writeFile(bin_ / "povray", script, 0755);
    return bin_.path() + ":/usr/bin:/bin";
  }
  TempDir dir_;
  TempDir bin_;
};

TEST_F(SceneRobustnessTest, AnOutputThatFailsLeavesEveryOtherAsItWas) {
  ASSERT_EQ(::mkdir((dir_ / "d.stl").c_str(), 0777), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<rlim_t> limit;
    std::string message;
  };
  const Case cases[] = {
      {"the third output is a folder",
       {"s3.dat", "AB", "-o", "first.inc", "-o", "first.stl", "-o", "d.stl"},
       std::nullopt,
       "glyphscene: d.stl: is a folder, not a file\n"},
      // The OBJ (4 kB) fits under the limit, the STL (11 kB) does not.
      {"the disk fills at the second output",
       {"s3.dat", "AB", "-o", "first.obj", "-o", "first.stl"},
       8000,
       "glyphscene: first.stl: file too large (ulimit -f)\n"},
      {"the disk fills while the scene is read",
       {"s3.dat", "AB", "-o", "first.inc"},
       16000,
       "glyphscene: first.inc: file too large (ulimit -f)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetOutputs("d.stl");
    ControlledRun r = run(c.args);
    r.maxFileSize = c.limit;
    const EndedProgram ended = posix_test::runControlled(r);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.message);
    expectUntouched({"d.stl"});
  }
}

TEST_F(SceneRobustnessTest, AStopSignalEndsPovrayAndLeavesNothingBehind) {
  const std::string pidFile = bin_ / "povray.pid";
  const std::string path = fakePath(posix_test::fakePovray(pidFile, "exec sleep 60"));
  // Seventeen outputs besides the picture: more than a fixed table of
  // sixteen temporaries holds.
  std::vector<std::string> args = {"s3.dat", "AB", "-o", "pic.png", "-o", "first.inc"};
  for (int i = 1; i < 17; ++i) {
    // Appended, not joined with +: GCC 12 misreads "o" + std::string&& at -O3.
    std::string name = "o";
    name += std::to_string(i);
    name += i % 2 ? ".stl" : ".pov";
    args.insert(args.end(), {"-o", name});
  }
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    ::unlink(pidFile.c_str());
    resetOutputs();
    ControlledRun r = run(args);
    r.path = path;
    const posix_test::StartedProgram started = posix_test::startProgram(r);
    ASSERT_TRUE(posix_test::eventually([&] { return exists(pidFile); }));
    const pid_t povray = std::stoi(*readFile(pidFile));
    ::kill(started.pid, signal_number);
    const EndedProgram ended = posix_test::finishProgram(started);
    EXPECT_EQ(ended.signal, signal_number) << ended.err;
    EXPECT_TRUE(posix_test::eventually([&] { return !posix_test::running(povray); }, 5000))
        << "POV-Ray renders on";
    if (posix_test::running(povray)) ::kill(povray, SIGKILL);
    expectNoTemporary();
    // All or nothing: the outputs are renamed into place only after the
    // picture is complete.
    expectUntouched();
  }
}

TEST_F(SceneRobustnessTest, APovrayThatFailsOrWritesNoPictureLeavesNothingBehind) {
  // Random bytes do not make a PNG, and neither does a PNG of 40 x 30
  // when 200 x 80 was asked for.
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"failing",
       posix_test::fakePovray("", "echo 'Parse Error: \033[31mred\033]0;title\007'; exit 3"),
       "glyphscene: pic.png: POV-Ray failed with exit status 3; the end of its log:\n"
       "  Parse Error: \\x1b[31mred\\x1b]0;title\\x07\n"},
      {"random bytes", posix_test::fakePovray("", "head -c 2000 /dev/urandom > \"$out\"; exit 0"),
       "glyphscene: pic.png: POV-Ray wrote no PNG picture of 200x80; the end of its log:\n"},
      {"a picture of the wrong size",
       "#!/bin/sh\nfor a; do case \"$a\" in +O*) out=\"${a#+O}\";; esac; done\n"
       "printf '\\211PNG\\r\\n\\032\\n\\0\\0\\0\\015IHDR\\0\\0\\0\\050\\0\\0\\0\\036' > \"$out\"\n",
       "glyphscene: pic.png: POV-Ray wrote no PNG picture of 200x80; the end of its log:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlledRun r = run({"s3.dat", "AB", "-W", "200", "-H", "80", "-o", "pic.png"});
    r.path = fakePath(c.script);
    const EndedProgram ended = posix_test::runControlled(r);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.message);
    expectUntouched();
  }
}

TEST_F(SceneRobustnessTest, PovrayIsNeverTakenFromARelativeOrEmptyPathEntry) {
  // A povray in the run's folder, and one in a folder named relatively:
  // both leave a mark when run.
  const std::string impostor = "#!/bin/sh\ntouch \"" + (bin_ / "impostor ran") + "\"\nexit 1\n";
  writeFile(dir_ / "povray", impostor, 0755);
  ASSERT_EQ(::mkdir((dir_ / "bin").c_str(), 0777), 0);
  writeFile(dir_ / "bin/povray", impostor, 0755);
  for (const std::string path :
       {":/usr/bin:/bin", ".:/usr/bin:/bin", "bin:/usr/bin:/bin", "/usr/bin::/bin"}) {
    SCOPED_TRACE(path);
    ControlledRun r = run({"s3.dat", "A", "-W", "40", "-H", "30", "-o", "pic.png"});
    r.path = path;
    const EndedProgram ended = posix_test::runControlled(r);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_FALSE(exists(bin_ / "impostor ran"));
    const std::optional<std::string> png = readFile(dir_ / "pic.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(0, 4), "\x89PNG");
    ::unlink((dir_ / "pic.png").c_str());
  }
}

TEST_F(SceneRobustnessTest, AClosedPipeIsNoSignalAndLeavesNoTemporary) {
  // `glyphscene ... 2>&1 | true`: the warning for 'Z' meets a pipe without
  // a reader.
  ControlledRun r = run({"s3.dat", "AZA", "-o", "first.inc", "-o", "first.stl"});
  r.outputGone = true;
  const EndedProgram ended = posix_test::runControlled(r);
  EXPECT_EQ(ended.signal, 0);
  expectNoTemporary();
}

TEST_F(SceneRobustnessTest, OutputNamesMeanTheFilesTheyName) {
  const std::string longName = std::string(251, 'n') + ".stl";  // 255 bytes
  EndedProgram ended = posix_test::runControlled(run({"s3.dat", "AB", "-o", longName}));
  EXPECT_EQ(ended.status, 0) << ended.err;
  ASSERT_EQ(posix_test::runControlled(run({"s3.dat", "AB", "-o", "short.stl"})).status, 0);
  EXPECT_EQ(readFile(dir_ / longName), readFile(dir_ / "short.stl"));
  ::unlink((dir_ / longName).c_str());
  ::unlink((dir_ / "short.stl").c_str());

  // One output under two spellings, whether or not it exists yet.
  for (const std::string name : {"first.stl", "new.stl"}) {
    SCOPED_TRACE(name);
    resetOutputs();
    ended = posix_test::runControlled(run({"s3.dat", "AB", "-o", name, "-o", "./" + name}));
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "glyphscene: ./" + name + ": named twice as an output\n");
    expectUntouched();
  }

  // A device: written, not replaced. /dev/null's own numbers in the run's
  // folder (as root), so that a run of faulty code cannot replace the real
  // one; a link to /dev/null otherwise.
  if (posix_test::runningAsRoot()) {
    ASSERT_EQ(::mknod((dir_ / "null.stl").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  } else {
    ASSERT_EQ(::symlink("/dev/null", (dir_ / "null.stl").c_str()), 0);
  }
  ended = posix_test::runControlled(run({"s3.dat", "AB", "-o", "null.stl", "-o", "link.obj"}));
  EXPECT_EQ(ended.status, 0) << ended.err;
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "null.stl").c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ::unlink((dir_ / "null.stl").c_str());
  ::unlink((dir_ / "link.obj").c_str());

  // A link: its target replaced, the link kept.
  ASSERT_EQ(::symlink("first.stl", (dir_ / "link.stl").c_str()), 0);
  ended = posix_test::runControlled(run({"s3.dat", "AB", "-o", "link.stl"}));
  EXPECT_EQ(ended.status, 0) << ended.err;
  ASSERT_EQ(::lstat((dir_ / "link.stl").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(posix_test::runControlled(run({"s3.dat", "AB", "-o", "plain.stl"})).status, 0);
  EXPECT_EQ(readFile(dir_ / "first.stl"), readFile(dir_ / "plain.stl"));
}

TEST_F(SceneRobustnessTest, PictureSidesAreStrictWholeNumbers) {
  for (const std::string side : {" 5", "+5", "5 ", "0x10"}) {
    SCOPED_TRACE(side);
    const EndedProgram ended =
        posix_test::runControlled(run({"s3.dat", "A", "--width", side, "-o", "first.pov"}));
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(
        ended.err.rfind("glyphscene: --picture-width takes a whole number from 1 to 16384, not '" +
                            side + "'\n",
                        0),
        0u)
        << ended.err;
  }
}

// Memory is bounded by the font, not the text: every glyph's geometry is
// kept once and the outputs are written as they are made, so 10,000
// characters take at most twice the memory of 100, in every mode, for the
// scenes and models that place copies of each glyph and for the solids.
TEST_F(SceneRobustnessTest, MemoryDoesNotGrowWithTheText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: peaks measure it, not us";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: peaks measure it, not us";
#endif
#endif
  const std::string font = "/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz";
  const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789! ";
  std::string text;
  while (text.size() < 10000) text += line + line + "\n";
  text.resize(10000);
  writeFile(dir_ / "long.txt", text);
  writeFile(dir_ / "short.txt", text.substr(0, 100));
  for (const char* mode : {"boxes", "spheres", "dots", "squares"}) {
    SCOPED_TRACE(mode);
    long peak[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> args = {
          "--font", font,    "--mode", mode,   "--text-file", i == 0 ? "short.txt" : "long.txt",
          "-o",     "m.pov", "-o",     "m.glb"};
      // A mesh of spheres for 10,000 characters would be gigabytes; the
      // solids of boxes are a few megabytes.
      if (std::string(mode) == "boxes") args.insert(args.end(), {"-o", "m.stl", "-o", "m.obj"});
      const EndedProgram ended = posix_test::runControlled(run(args));
      ASSERT_EQ(ended.status, 0) << ended.err;
      peak[i] = ended.peakKb;
    }
    EXPECT_LE(peak[1], 2 * peak[0])
        << "100 characters: " << peak[0] << " kB, 10,000: " << peak[1] << " kB";
  }
}

}  // namespace
}  // namespace glyphray
