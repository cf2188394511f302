/*
 * Checks that a group of outputs changes all together or not at all. The tests add outputs to an
 * OutputGroup, write to them and call commitAll(), then compare contents, modes and the folder's
 * list of names with what was there before. The failing cases share one sequence and differ in the
 * third output, which is refused for its name or for its size.
 */
#include "platform/output_group.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tool_error.h"
#include "platform/posix_support.h"

namespace glyphray {
namespace {

using posix_test::namesIn;
using posix_test::readFile;
using posix_test::writeFile;

class OutputGroupTest : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return dir_ / name; }
  // Every output present with its old content, and nothing else.
  void expectAsBefore() const {
    EXPECT_EQ(readFile(at("first.inc")), "old inc");
    EXPECT_EQ(readFile(at("first.stl")), "old stl");
  }
  posix_test::TempDir dir_;
};

TEST_F(OutputGroupTest, EveryOutputIsReplacedTogetherKeepingItsMode) {
  // 0640 differs from the 0644 that a usual umask of 022 gives a new file, so a replacement that
  // dropped the old mode would show below.
  writeFile(at("first.inc"), "old inc", 0640);
  {
    OutputGroup group;
    group.add(at("first.inc")).write("new inc");
    group.add(at("new.stl")).write(std::string(100000, 's'));  // more than one block
    // Both outputs are written but not yet committed, so a reader of the name must still get the
    // old content.
    EXPECT_EQ(readFile(at("first.inc")), "old inc");
    group.commitAll();
  }
  EXPECT_EQ(readFile(at("first.inc")), "new inc");
  EXPECT_EQ(readFile(at("new.stl")), std::string(100000, 's'));
  struct stat info {};
  ASSERT_EQ(stat(at("first.inc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"first.inc", "new.stl"}));
}

TEST_F(OutputGroupTest, AnyFailureLeavesEveryOutputAsItWasAndNoTemporary) {
  struct Case {
    const char* what;
    std::string third;            // the third output
    std::optional<rlim_t> limit;  // a file-size limit while the outputs are written
    std::string message;
  };
  const Case cases[] = {
      {"the third output is a folder", at("d.stl"), std::nullopt,
       at("d.stl") + ": is a folder, not a file"},
      {"the third output's folder is missing", at("none/d.stl"), std::nullopt,
       at("none/d.stl") + ": No such file or directory"},
      {"the third output names the second again", at("./first.stl"), std::nullopt,
       at("./first.stl") + ": named twice as an output"},
      // Under 64 KiB, every output is still in its buffer until commitAll():
      // the third fills the disk when the first two are complete.
      {"the disk fills at the third output", at("big.stl"), 4000,
       at("big.stl") + ": file too large (ulimit -f)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(at("first.inc"), "old inc");
    writeFile(at("first.stl"), "old stl");
    // Made anew in each round and removed at its end; a folder left over would make the next mkdir
    // fail.
    ASSERT_EQ(mkdir(at("d.stl").c_str(), 0777), 0);
    const std::vector<std::string> before = namesIn(dir_.path());
    std::string message;
    {
      // Declared outside the try, so the limit still holds while a failed group is destroyed, and
      // ends with this block, before the next round writes its files.
      std::optional<posix_test::FileSizeLimit> limit;
      if (c.limit) limit.emplace(*c.limit);
      try {
        OutputGroup group;
        group.add(at("first.inc")).write("new inc");
        group.add(at("first.stl")).write("new stl");
        // With the limit of 4000, these 10000 bytes do not fit, while the 7 bytes of each earlier
        // output do.
        group.add(c.third).write(std::string(10000, 'x'));
        group.commitAll();
      } catch (const ToolError& error) {
        message = error.what();
      }
    }
    // Had nothing been thrown, the message would still be empty and differ from the expected one.
    EXPECT_EQ(message, c.message);
    expectAsBefore();
    EXPECT_EQ(namesIn(dir_.path()), before);
    ASSERT_EQ(rmdir(at("d.stl").c_str()), 0);
  }
}

TEST_F(OutputGroupTest, AnOutputWrittenDirectlyTakesPartWithoutATemporary) {
  writeFile(at("first.inc"), "old inc");
  {
    OutputGroup group;
    group.add("/dev/null").write("to nowhere");
    group.add(at("first.inc")).write("new inc");
    group.commitAll();
  }
  EXPECT_EQ(readFile(at("first.inc")), "new inc");
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"first.inc"});
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // Had the group put a new file in the device's place, this would be a regular file.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace glyphray
