#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tool_error.h"
#include "platform/posix_support.h"

namespace glyphray {
namespace {

class ReplacingFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> names() const { return posix_test::namesIn(folder_); }

  std::string read(const std::string& name) const {
    return posix_test::readFile(folder_ + "/" + name).value_or("");
  }

  void put(const std::string& name, const std::string& bytes) const {
    posix_test::writeFile(folder_ + "/" + name, bytes);
  }

  posix_test::TempDir dir_;
  const std::string folder_ = dir_.path();
};

TEST_F(ReplacingFileTest, DestinationAppearsWholeOnlyOnCommit) {
  put("out.fnt", "old");
  std::string big(200000, 'x');  // several blocks
  {
    ReplacingFile file(folder_ + "/out.fnt");
    file.write("head");
    file.write(big);
    EXPECT_EQ(read("out.fnt"), "old");
    EXPECT_EQ(names().size(), 2u);
    file.commit();
  }
  EXPECT_EQ(read("out.fnt"), "head" + big);
  EXPECT_EQ(names(), std::vector<std::string>{"out.fnt"});
}

TEST_F(ReplacingFileTest, AbandonedFileLeavesTheDestinationAsItWas) {
  put("out.fnt", "old");
  chmod((folder_ + "/out.fnt").c_str(), 0640);
  {
    ReplacingFile file(folder_ + "/out.fnt");
    file.write("new");
  }
  EXPECT_EQ(read("out.fnt"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"out.fnt"});

  // A replaced file keeps the mode it had.
  ReplacingFile file(folder_ + "/out.fnt");
  file.write("new");
  file.commit();
  struct stat status = {};
  ASSERT_EQ(stat((folder_ + "/out.fnt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(ReplacingFileTest, MissingFolderIsAnErrorNamingTheDestination) {
  try {
    ReplacingFile file(folder_ + "/no/out.fnt");
    FAIL() << "no error";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), folder_ + "/no/out.fnt: No such file or directory");
  }
}

TEST_F(ReplacingFileTest, RefusedWriteIsAnErrorAndLeavesNothing) {
  std::string message;
  {
    const posix_test::FileSizeLimit limit(1000);
    try {
      ReplacingFile file(folder_ + "/out.fnt");
      file.write(std::string(200000, 'x'));
      file.commit();
    } catch (const ToolError& error) {
      message = error.what();
    }
  }
  EXPECT_EQ(message, folder_ + "/out.fnt: File too large");
  EXPECT_TRUE(names().empty());
}

TEST_F(ReplacingFileTest, TemporaryCanBeNamedForAnotherProgram) {
  // Another program may write the temporary (by its name, which ends as
  // asked) or read what flush() wrote out; without commit it goes.
  {
    ReplacingFile file(folder_ + "/scene.png", ".pov");
    const std::string& temporary = file.temporaryPath();
    ASSERT_EQ(temporary.rfind(folder_ + "/.scene.png.", 0), 0u);
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".pov");
    file.write("camera {}");
    file.flush();
    EXPECT_EQ(posix_test::readFile(temporary), "camera {}");
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(ReplacingFileTest, SameFileThroughAnotherSpelling) {
  put("a.fnt", "x");
  ASSERT_EQ(link((folder_ + "/a.fnt").c_str(), (folder_ + "/b.fnt").c_str()), 0);
  EXPECT_TRUE(namesSameFile(folder_ + "/a.fnt", folder_ + "/./b.fnt"));
  put("c.fnt", "x");
  EXPECT_FALSE(namesSameFile(folder_ + "/a.fnt", folder_ + "/c.fnt"));
  EXPECT_FALSE(namesSameFile(folder_ + "/a.fnt", folder_ + "/missing.fnt"));
}

}  // namespace
}  // namespace glyphray
