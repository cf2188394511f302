/*
 * Checks, on a real file system, that a regular output file changes only on commit() and that an
 * abandoned, refused or killed write leaves no temporary behind. The tests share a fixture owning
 * a temporary folder: they prepare it, write through a ReplacingFile, commit it or let it go out
 * of scope, then compare contents and the folder's names, where a left-over temporary shows as an
 * extra name. Errors are expected as ToolError and their text is compared in full. The functions
 * that decide whether two names mean one file are tested without writing through a ReplacingFile.
 */
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "base/tool_error.h"
#include "platform/posix_support.h"

namespace glyphray {
namespace {

class ReplacingFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> names() const { return posix_test::namesIn(folder_); }

  // A file that cannot be read gives "" just as an empty one does, so tests that care whether a
  // name exists look at names() as well.
  std::string read(const std::string& name) const {
    return posix_test::readFile(folder_ + "/" + name).value_or("");
  }

  void put(const std::string& name, const std::string& bytes) const {
    posix_test::writeFile(folder_ + "/" + name, bytes);
  }

  posix_test::TempDir dir_;
  // Must stay declared after dir_, whose path initializes it. The helpers build their paths from
  // this member at each call, so assigning it redirects them all.
  std::string folder_ = dir_.path();  // a test with cases of its own moves it
};

TEST_F(ReplacingFileTest, DestinationAppearsWholeOnlyOnCommit) {
  put("out.fnt", "old");
  std::string big(200000, 'x');  // several blocks
  {
    ReplacingFile file(folder_ + "/out.fnt");
    file.write("head");
    file.write(big);
    EXPECT_EQ(read("out.fnt"), "old");
    // The second name is the temporary, which sits beside the destination until commit.
    EXPECT_EQ(names().size(), 2u);
    file.commit();
  }
  EXPECT_EQ(read("out.fnt"), "head" + big);
  EXPECT_EQ(names(), std::vector<std::string>{"out.fnt"});
}

TEST_F(ReplacingFileTest, AbandonedFileLeavesTheDestinationAsItWas) {
  put("out.fnt", "old");
  // 0640 differs from the 0644 that put() leaves, so the mode check at the end can tell a kept
  // mode from that default.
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
    // The limit covers the whole process, so it lives in a block of its own and is lifted before
    // the checks. It stands outside the try, so it still holds while the ReplacingFile is unwound.
    const posix_test::FileSizeLimit limit(1000);
    try {
      ReplacingFile file(folder_ + "/out.fnt");
      file.write(std::string(200000, 'x'));
      file.commit();
    } catch (const ToolError& error) {
      message = error.what();
    }
  }
  // With no exception the message stays empty, so a write that wrongly succeeds fails here too.
  EXPECT_EQ(message, folder_ + "/out.fnt: file too large (ulimit -f)");
  EXPECT_TRUE(names().empty());
}

TEST_F(ReplacingFileTest, TemporaryCanBeNamedForAnotherProgram) {
  // Another program may write the temporary (by its name, which ends as
  // asked) or read what flush() wrote out; without commit it goes.
  {
    ReplacingFile file(folder_ + "/scene.png", ".pov");
    const std::string& temporary = file.temporaryPath();
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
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
  // A hard link gives one file two names that share no spelling, so comparing paths as text could
  // not find them equal.
  ASSERT_EQ(link((folder_ + "/a.fnt").c_str(), (folder_ + "/b.fnt").c_str()), 0);
  EXPECT_TRUE(namesSameFile(folder_ + "/a.fnt", folder_ + "/./b.fnt"));
  put("c.fnt", "x");
  EXPECT_FALSE(namesSameFile(folder_ + "/a.fnt", folder_ + "/c.fnt"));
  EXPECT_FALSE(namesSameFile(folder_ + "/a.fnt", folder_ + "/missing.fnt"));
}

TEST_F(ReplacingFileTest, ANameThatWouldMakeAnOutputTwiceIsTheSameOutput) {
  put("a.fnt", "x");
  ASSERT_EQ(symlink("a.fnt", (folder_ + "/link.fnt").c_str()), 0);
  ASSERT_EQ(symlink("missing.fnt", (folder_ + "/dangling.fnt").c_str()), 0);
  // The folder has to exist for "sub/../b.stl" to lead back to the test's folder.
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0777), 0);
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"a.fnt", "./a.fnt", true},
      {"b.stl", "./b.stl", true},  // neither exists yet
      {"b.stl", "sub/../b.stl", true},
      {"b.stl", "sub/b.stl", false},
      {"b.stl", "B.stl", false},
      {"link.fnt", "a.fnt", true},
      {"dangling.fnt", "./missing.fnt", true},  // the link creates its target
      {"missing.fnt", "other.fnt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesSameOutput(folder_ + "/" + c.a, folder_ + "/" + c.b), c.same)
        << c.a << " and " << c.b;
  }
}

// An output that is not a regular file. Writes "new" through a
// ReplacingFile at `name` (in the folder) and commits it.
TEST_F(ReplacingFileTest, LinksAreFollowedDevicesWrittenDirectlyAndFoldersRefused) {
  // The lambdas capture by reference and read folder_ when called, so the table can be built
  // before the loop gives each case its own folder. An ASSERT inside one leaves that lambda only,
  // not the test. Both functions may be null, and are then skipped.
  struct Case {
    std::string what;
    std::function<void()> make;  // sets the folder up
    std::string name;
    std::string error;  // after "FOLDER/NAME: "; empty for success
    std::function<void()> check;
  };
  const auto isLink = [&](const std::string& name) {
    struct stat info {};
    return lstat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  };
  // lstat reports a link itself instead of its target. A missing name gives 0, which equals none
  // of the expected kinds.
  const auto kindOf = [&](const std::string& name) {
    struct stat info {};
    return lstat((folder_ + "/" + name).c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0u;
  };
  // 251 + 4 = 255: a temporary that added even one character to this full name would be too long
  // to create.
  const std::string longName = std::string(251, 'n') + ".fnt";  // 255 bytes, the most there is
  std::vector<Case> cases = {
      {"a link to a file in another folder",
       [&] {
         ASSERT_EQ(mkdir((folder_ + "/fonts").c_str(), 0777), 0);
         put("fonts/real.fnt", "old");
         ASSERT_EQ(symlink("fonts/real.fnt", (folder_ + "/out.fnt").c_str()), 0);
       },
       "out.fnt", "",
       [&] {
         EXPECT_TRUE(isLink("out.fnt"));
         EXPECT_EQ(read("fonts/real.fnt"), "new");
         // names() does not look into subfolders, so the link target's folder is listed separately
         // to catch a temporary left there.
         EXPECT_EQ(posix_test::namesIn(folder_ + "/fonts"), std::vector<std::string>{"real.fnt"});
       }},
      {"a chain of links to nothing yet",
       [&] {
         ASSERT_EQ(symlink("middle.fnt", (folder_ + "/out.fnt").c_str()), 0);
         // The first link is relative and this one absolute, so both ways of resolving a target
         // are covered.
         ASSERT_EQ(symlink((folder_ + "/end.fnt").c_str(), (folder_ + "/middle.fnt").c_str()), 0);
       },
       "out.fnt", "",
       [&] {
         EXPECT_TRUE(isLink("out.fnt") && isLink("middle.fnt"));
         EXPECT_EQ(read("end.fnt"), "new");
       }},
      {"a FIFO with a reader", [&] { ASSERT_EQ(mkfifo((folder_ + "/out.fnt").c_str(), 0666), 0); },
       "out.fnt", "", [&] { EXPECT_EQ(kindOf("out.fnt"), unsigned{S_IFIFO}); }},
      {"a socket with a listener", nullptr, "out.sock", "",
       [&] { EXPECT_EQ(kindOf("out.sock"), unsigned{S_IFSOCK}); }},
      {"a folder", [&] { ASSERT_EQ(mkdir((folder_ + "/out.fnt").c_str(), 0777), 0); }, "out.fnt",
       "is a folder, not a file", [&] { EXPECT_EQ(kindOf("out.fnt"), unsigned{S_IFDIR}); }},
      {"a link to a folder",
       [&] {
         ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0777), 0);
         ASSERT_EQ(symlink("sub", (folder_ + "/out.fnt").c_str()), 0);
       },
       "out.fnt", "is a folder, not a file",
       [&] { EXPECT_TRUE(posix_test::namesIn(folder_ + "/sub").empty()); }},
      {"a folder's name ending in a slash",
       [&] { ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0777), 0); }, "sub/",
       "is a folder, not a file", nullptr},
      {"a new name ending in a slash", nullptr, "new/", "is a folder, not a file", nullptr},
      {"a name of 255 bytes", nullptr, longName, "", [&] { EXPECT_EQ(read(longName), "new"); }},
  };
  // Making device nodes needs privileges an ordinary user lacks, so these cases are added only for
  // root.
  if (posix_test::runningAsRoot()) {
    // /dev/null's own device numbers, in the test's folder: a test of
    // today's code must not be able to replace the real one.
    cases.push_back(
        {"a character device",
         [&] {
           ASSERT_EQ(mknod((folder_ + "/null.fnt").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         "null.fnt", "", [&] { EXPECT_EQ(kindOf("null.fnt"), unsigned{S_IFCHR}); }});
    cases.push_back(
        {"a block device",
         [&] {
           ASSERT_EQ(mknod((folder_ + "/disk.fnt").c_str(), S_IFBLK | 0600, makedev(7, 255)), 0);
         },
         "disk.fnt", "is a block device; refusing to write to it",
         [&] { EXPECT_EQ(kindOf("disk.fnt"), unsigned{S_IFBLK}); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    posix_test::TempDir dir;
    folder_ = dir.path();
    if (c.make) c.make();
    // A reader for a FIFO, a listener for a socket: what they receive.
    std::future<std::string> received;
    int listener = -1;
    if (c.name == "out.sock") {
      listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      const std::string path = folder_ + "/out.sock";
      // Socket addresses hold a short path, 108 bytes on Linux. The folder's 25 characters,
      // "/out.sock" with 9 and the final null make 35.
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(listen(listener, 1), 0);
      // accept() blocks until the ReplacingFile connects, so it waits on another thread. Listening
      // has already begun, so the connection cannot come too early. The loop ends when the writing
      // side closes.
      received = std::async(std::launch::async, [listener] {
        const int connection = accept(listener, nullptr, nullptr);
        std::string bytes;
        char buffer[64];
        ssize_t n = 0;
        while ((n = ::read(connection, buffer, sizeof buffer)) > 0) {
          bytes.append(buffer, static_cast<std::size_t>(n));
        }
        close(connection);
        return bytes;
      });
    } else if (c.what.find("FIFO") != std::string::npos) {
      // Opening a FIFO for reading blocks until a writer opens it, hence the thread. The path is
      // copied into the lambda.
      received = std::async(std::launch::async,
                            [path = folder_ + "/out.fnt"] { return *posix_test::readFile(path); });
    }
    // Taken after the setup, so links, the FIFO and the bound socket's name count as already
    // there.
    const std::vector<std::string> before = names();
    std::string error;
    try {
      // Destroyed at the end of the try block, before received.get() waits below: the reader
      // finishes only once the writing end is closed.
      ReplacingFile file(folder_ + "/" + c.name);
      file.write("new");
      file.commit();
    } catch (const ToolError& e) {
      error = e.what();
    }
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // The name appears as it was given, slash included: "sub/" is reported as FOLDER/sub/: is a
      // folder, not a file.
      EXPECT_EQ(error, folder_ + "/" + c.name + ": " + c.error);
    }
    if (received.valid()) {
      // Waits for the reader to finish, so the listener it uses may be closed only after this.
      EXPECT_EQ(received.get(), "new");
    }
    if (listener >= 0) close(listener);
    std::vector<std::string> after = names();
    // The chain starts with out.fnt and middle.fnt and ends with end.fnt as well, 2 names becoming
    // 3; the long name takes an empty folder from 0 to 1.
    if (c.name == longName || c.what.find("nothing yet") != std::string::npos) {
      // The one new name: the file made.
      EXPECT_EQ(after.size(), before.size() + 1);
    } else {
      EXPECT_EQ(after, before) << "no temporary, nothing replaced";
    }
    if (c.check) c.check();
  }
  // The last case's folder is already removed, so the helpers are pointed back at the fixture's
  // own.
  folder_ = dir_.path();
}

TEST_F(ReplacingFileTest, AStopSignalRemovesEveryTemporaryHoweverMany) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    // The signal is meant to end the process that receives it, so each one is raised in a child
    // and the parent inspects what is left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      // SIGQUIT dumps core by default; a limit of 0 keeps the child from leaving a core file.
      setrlimit(RLIMIT_CORE, &noCore);
      std::vector<std::unique_ptr<ReplacingFile>> files;
      for (int i = 0; i < 40; ++i) {
        files.push_back(std::make_unique<ReplacingFile>(folder_ + "/out" + std::to_string(i)));
        files.back()->write("partial");
        files.back()->flush();
      }
      files[3]->commit();  // a committed one stays
      raise(signal_number);
      // Reached only if the signal did not end the child; the parent then sees a normal exit and
      // its check fails. _exit runs no destructors, so they cannot remove the temporaries in the
      // signal's place.
      _exit(0);
    }
    const int status = posix_test::waitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(names(), std::vector<std::string>{"out3"});
    // The next signal's round expects out3 as the only name, made by its own child, so this one is
    // cleared away first.
    ASSERT_EQ(unlink((folder_ + "/out3").c_str()), 0);
  }
}

}  // namespace
}  // namespace glyphray
