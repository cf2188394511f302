/*
 * Runs PosixFileSystem against real files, pipes and devices and checks how names are resolved,
 * how errno values become failure codes, and what opening, reading, writing and closing do. Most
 * tests work in the fixture's temporary folder. Where the outcome depends on the user's rights or
 * on the descriptor limit, the work moves into a forked child, which reports back through its exit
 * status, so the test process keeps its own rights and limits.
 */
#include "platform/posix_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/posix_support.h"

namespace glyphray {
namespace {

using posix_test::exists;
using posix_test::readFile;
using posix_test::TempDir;
using posix_test::writeFile;

// Codes are compared as plain numbers because a child process can hand back nothing but an exit
// status, of which waitpid() gives the low 8 bits.
int codeOf(FailureCode code) {
  return static_cast<int>(code);
}

// Runs `body` in a child process, as the unprivileged user when asked (and
// we are root), and gives back the number it returned. The file system's
// refusals are then the kernel's own, not a stand-in's.
int inChild(bool unprivileged, const std::function<int()>& body,
            std::optional<rlim_t> maxOpenFiles = std::nullopt) {
  // What follows changes user, groups and limits for good, so it happens in a process that ends
  // with the body. The statuses 200 and 201 report a failed setup; bodies should return other
  // numbers.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0) {
      // Groups go first and the user last: once the user is no longer root, the kernel would
      // refuse the other two changes.
      if (::setgroups(0, nullptr) != 0 ||
          ::setresgid(posix_test::kUnprivilegedId, posix_test::kUnprivilegedId,
                      posix_test::kUnprivilegedId) != 0 ||
          ::setresuid(posix_test::kUnprivilegedId, posix_test::kUnprivilegedId,
                      posix_test::kUnprivilegedId) != 0) {
        ::_exit(200);
      }
    }
    if (maxOpenFiles) {
      // Only descriptors 0 to 2 stay taken, whatever the test run inherited.
      ::close_range(3, ~0U, 0);
      // open() gives the lowest free descriptor, so this fills any gap in 0 to 2. If 1 was closed,
      // the first open returns 1 and the second 3; the 3 shows that the gaps are filled and is
      // closed again.
      for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        if (fd > 2) {
          ::close(fd);
          break;
        }
      }
      // The limit is one more than the highest descriptor allowed: 4 permits 0 to 3, which leaves
      // just 3 free.
      const rlimit files{*maxOpenFiles, *maxOpenFiles};
      if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(201);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit status is at most 255, so a death by signal cannot be mistaken for one: SIGKILL,
  // signal 9, gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// 0 when the open succeeded, else the failure's code.
int openOutcome(const OpenResult& result) {
  return result.ok() ? 0 : codeOf(*result.failure);
}

// Gives each test a new folder and its own file system object. Bodies run in a child create a
// PosixFileSystem of their own instead of using files_.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string at(std::string_view name) const { return dir_ / name; }

  TempDir dir_;
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, ResolvesEachComponentExactlyThenIgnoringCaseThenAsFormed) {
  writeFile(at("roman.fnt"), "r");
  ASSERT_EQ(::mkdir(at("Fonts").c_str(), 0755), 0);
  writeFile(at("Fonts/Roman.FNT"), "R");
  // Two names that differ only in case need a file system that tells case apart; on another, the
  // second write would replace the first file.
  writeFile(at("TWIN.DAT"), "1");
  writeFile(at("twin.dat"), "2");

  struct Case {
    const char* name;
    const char* resolved;
  };
  // Each row gives the name asked for and the name expected, both below the test folder. In
  // "FONTS/MISSING.dat" the folder matches ignoring case and becomes "Fonts", while the last part
  // matches nothing and stays as given. "Twin.Dat" has two candidates, and "TWIN.DAT" wins because
  // 'T' sorts before 't'.
  const Case cases[] = {
      {"ROMAN.fnt", "roman.fnt"},
      {"roman.fnt", "roman.fnt"},
      {"FONTS/ROMAN.FNT", "Fonts/Roman.FNT"},
      {"fonts\\roman.fnt", "Fonts/Roman.FNT"},
      {"FONTS/MISSING.dat", "Fonts/MISSING.dat"},
      {"NODIR/ROMAN.fnt", "NODIR/ROMAN.fnt"},
      {"ROMAN.dat", "ROMAN.dat"},
      {".dat", ".dat"},
      // An exact entry wins over the others; among entries that match only
      // ignoring case, the smallest name, whatever the directory's order.
      {"twin.dat", "twin.dat"},
      {"TWIN.DAT", "TWIN.DAT"},
      {"Twin.Dat", "TWIN.DAT"},
      {"./ROMAN.FNT", "./roman.fnt"},
      {"Fonts/../ROMAN.FNT", "Fonts/../roman.fnt"},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the 0 checked below must have been stored by the call, also for names
    // that match nothing.
    int error = -1;
    EXPECT_EQ(resolveName(at(c.name), error), at(c.resolved)) << c.name;
    EXPECT_EQ(error, 0) << c.name;
  }
}

TEST_F(PosixFileSystemTest, ResolvesRelativeNamesAgainstTheWorkingDirectory) {
  writeFile(at("roman.fnt"), "r");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  // The working directory belongs to the whole process, so results are only collected here and
  // checked after the old directory is back.
  int plainError = -1;
  int missingError = -1;
  const std::string plain = resolveName("ROMAN.FNT", plainError);
  const std::string missing = resolveName("ROMAN.dat", missingError);
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(plain, "roman.fnt");
  EXPECT_EQ(missing, "ROMAN.dat");
  EXPECT_EQ(plainError, 0);
  EXPECT_EQ(missingError, 0);
}

TEST_F(PosixFileSystemTest, NamesThatDifferOnlyInCaseDenoteOneFile) {
  writeFile(at("ROMAN.DAT"), "font bytes");
  const OpenResult font = files_.openFont(at("ROMAN.DAT"));
  ASSERT_TRUE(font.ok());
  // The scene's name differs from the font's in case alone and must lead to the same file.
  // Comparing identities before creating an output is what can keep a run from emptying its own
  // font.
  const std::optional<FileId> scene = files_.identify(at("ROMAN.dat"));
  ASSERT_TRUE(scene);
  EXPECT_EQ(*scene, font.id);
  EXPECT_TRUE(files_.close(font.handle).ok());

  EXPECT_FALSE(files_.identify(at("ROMAN.deb"))) << "a missing file has no identity";
  EXPECT_FALSE(files_.identify(at("ROMAN+.dat"))) << "a bad name denotes no file";
  EXPECT_EQ(readFile(at("ROMAN.DAT")), "font bytes");
}

// The operation matters as well as the errno: ENOSPC and EDQUOT mean too many files when opening,
// but a full disk when writing, and ENOSPC means the same when closing.
TEST(FailureForErrnoTest, MapsEachConditionOntoItsCode) {
  struct Case {
    int error;
    FileOperation operation;
    FailureCode code;
  };
  const Case cases[] = {
      {ENOENT, FileOperation::kOpen, FailureCode::kPathNotFound},
      {ENOTDIR, FileOperation::kOpen, FailureCode::kPathNotFound},
      {EACCES, FileOperation::kOpen, FailureCode::kPathFileAccessError},
      {EPERM, FileOperation::kOpen, FailureCode::kPathFileAccessError},
      {EISDIR, FileOperation::kOpen, FailureCode::kPathFileAccessError},
      {EBADF, FileOperation::kRead, FailureCode::kPathFileAccessError},
      {EACCES, FileOperation::kWrite, FailureCode::kPathFileAccessError},
      {EROFS, FileOperation::kOpen, FailureCode::kPermissionDenied},
      {ETXTBSY, FileOperation::kOpen, FailureCode::kPermissionDenied},
      {EBUSY, FileOperation::kOpen, FailureCode::kPermissionDenied},
      {EMFILE, FileOperation::kOpen, FailureCode::kTooManyFiles},
      {ENFILE, FileOperation::kOpen, FailureCode::kTooManyFiles},
      {ENOSPC, FileOperation::kOpen, FailureCode::kTooManyFiles},
      {EDQUOT, FileOperation::kOpen, FailureCode::kTooManyFiles},
      {ENOSPC, FileOperation::kWrite, FailureCode::kDiskFull},
      {EDQUOT, FileOperation::kWrite, FailureCode::kDiskFull},
      {ENOSPC, FileOperation::kClose, FailureCode::kDiskFull},
      {EFBIG, FileOperation::kWrite, FailureCode::kDiskFull},
      {ENAMETOOLONG, FileOperation::kOpen, FailureCode::kBadFileName},
      {ENXIO, FileOperation::kOpen, FailureCode::kDeviceUnavailable},
      {EIO, FileOperation::kRead, FailureCode::kDeviceIoError},
      {EIO, FileOperation::kWrite, FailureCode::kDeviceIoError},
      {EPIPE, FileOperation::kWrite, FailureCode::kDeviceIoError},
      {ENOMEM, FileOperation::kOpen, FailureCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureForErrno(c.error, c.operation), c.code)
        << "errno " << c.error << " operation " << static_cast<int>(c.operation);
  }
}

TEST_F(PosixFileSystemTest, OpenFontCreatesAMissingFileEmptyWithOrdinaryPermissions) {
  // The umask is fixed so that the mode checked below does not depend on the user's setting: 0666
  // without 022 is 0644. It is put back right after the open, before any assertion can leave the
  // test.
  const mode_t previous = ::umask(022);
  const OpenResult font = files_.openFont(at("NEW.fnt"));
  ::umask(previous);
  ASSERT_TRUE(font.ok());
  char byte = 0;
  const IoResult read = files_.read(font.handle, &byte, 1);
  EXPECT_TRUE(read.ok());
  // End of file is a successful read of 0 bytes, not a failure.
  EXPECT_EQ(read.count, 0u);
  EXPECT_TRUE(files_.close(font.handle).ok());

  struct stat info {};
  ASSERT_EQ(::stat(at("NEW.fnt").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PosixFileSystemTest, OpenFontFindsTheFileIgnoringCaseAndReadsItFromTheStart) {
  writeFile(at("roman.fnt"), "0123456789");
  const OpenResult font = files_.openFont(at("ROMAN.fnt"));
  ASSERT_TRUE(font.ok());
  char bytes[16] = {};
  IoResult read = files_.read(font.handle, bytes, 4);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(std::string(bytes, read.count), "0123");
  // Asks for 16 bytes with 4 of the 10 already taken, so the read goes on at offset 4 and comes
  // back with 6.
  read = files_.read(font.handle, bytes, sizeof bytes);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(std::string(bytes, read.count), "456789") << "fewer bytes at the end";
  EXPECT_TRUE(files_.close(font.handle).ok());
  EXPECT_FALSE(exists(at("ROMAN.fnt"))) << "no second file was created";
}

TEST_F(PosixFileSystemTest, CreateOutputEmptiesALongerFile) {
  // Longer than the new content, so an output opened without being emptied would keep 4997 old
  // bytes behind "new".
  writeFile(at("ROMAN.dat"), std::string(5000, 'x'));
  const OpenResult scene = files_.createOutput(at("roman.DAT"));
  ASSERT_TRUE(scene.ok());
  const IoResult written = files_.write(scene.handle, "new", 3);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.count, 3u);
  EXPECT_TRUE(files_.close(scene.handle).ok());
  EXPECT_EQ(readFile(at("ROMAN.dat")), "new");
  EXPECT_FALSE(exists(at("roman.DAT")));
}

TEST_F(PosixFileSystemTest, AnOutputAnotherOpenIsWritingIsRefusedUnemptiedButADeviceIsShared) {
  writeFile(at("ROMAN.dat"), "old");
  const OpenResult first = files_.createOutput(at("ROMAN.dat"));
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(files_.write(first.handle, "written", 7).ok());
  // A separate object, so the refusal cannot come from something the first one remembers about its
  // own opens.
  PosixFileSystem other;  // a second run's opens
  const OpenResult second = other.createOutput(at("roman.dat"));
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(codeOf(*second.failure), codeOf(FailureCode::kPermissionDenied));
  // Emptying the file before finding out that it is in use would destroy what the first run has
  // written, so the refusal has to come first.
  EXPECT_EQ(readFile(at("ROMAN.dat")), "written");
  EXPECT_TRUE(files_.close(first.handle).ok());
  const OpenResult afterwards = other.createOutput(at("ROMAN.dat"));
  ASSERT_TRUE(afterwards.ok()) << "the lock goes with the close";
  // This open succeeded, so now the file is emptied.
  EXPECT_EQ(readFile(at("ROMAN.dat")), "");
  EXPECT_TRUE(other.close(afterwards.handle).ok());

  const OpenResult sink = files_.createOutput("/dev/null");
  const OpenResult sinkAgain = other.createOutput("/dev/null");
  EXPECT_TRUE(sink.ok() && sinkAgain.ok()) << "a device is neither locked nor emptied";
  if (sink.ok()) files_.close(sink.handle);
  if (sinkAgain.ok()) other.close(sinkAgain.handle);
}

TEST_F(PosixFileSystemTest, CreateOutputMakesANewFileWithOrdinaryPermissions) {
  // A stricter umask than in the font test: 0666 without 027 is 0640, so a fixed mode of 0644
  // would be noticed.
  const mode_t previous = ::umask(027);
  const OpenResult preview = files_.createOutput(at("ROMAN.deb"));
  ::umask(previous);
  ASSERT_TRUE(preview.ok());
  EXPECT_TRUE(files_.close(preview.handle).ok());
  struct stat info {};
  ASSERT_EQ(::stat(at("ROMAN.deb").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PosixFileSystemTest, RefusedNamesGiveTheirCodes) {
  ASSERT_EQ(::mkdir(at("ADIR.dat").c_str(), 0755), 0);
  writeFile(at("PLAIN"), "x");
  // Longer than the 255 bytes that common Linux file systems allow for one component.
  const std::string tooLong(300, 'N');
  struct Case {
    std::string name;
    FailureCode code;
  };
  // Forward and backward slashes both separate folders, so a missing folder gives the same code
  // either way. "PLAIN" is a file used as a folder, and "ADIR.dat" a folder used as a file.
  const Case cases[] = {
      {at("NODIR/ROMAN.fnt"), FailureCode::kPathNotFound},
      {at("NODIR\\ROMAN.fnt"), FailureCode::kPathNotFound},
      {at("PLAIN/ROMAN.fnt"), FailureCode::kPathNotFound},
      {at("ADIR.dat"), FailureCode::kPathFileAccessError},
      {at("ROM+AN.fnt"), FailureCode::kBadFileName},
      {at("ROMAN?.fnt"), FailureCode::kBadFileName},
      {at(tooLong), FailureCode::kBadFileName},
      {"A:ROMAN.fnt", FailureCode::kDeviceUnavailable},
  };
  // Both ways of opening must agree on the code, although each of them creates a missing file when
  // the name is good.
  for (const Case& c : cases) {
    EXPECT_EQ(openOutcome(files_.openFont(c.name)), codeOf(c.code)) << "font " << c.name;
    EXPECT_EQ(openOutcome(files_.createOutput(c.name)), codeOf(c.code)) << "output " << c.name;
  }
  // A missing folder in the path is reported, not created.
  EXPECT_FALSE(exists(at("NODIR")));
}

TEST_F(PosixFileSystemTest, AWriteToAFullDiskIsDiskFull) {
  // Linux's /dev/full can be opened like a file but fails each write with ENOSPC, which gives a
  // full disk without filling one. The link lets it be reached under an ordinary output name.
  ASSERT_EQ(::symlink("/dev/full", at("ROMAN.dat").c_str()), 0);
  const OpenResult scene = files_.createOutput(at("ROMAN.DAT"));
  ASSERT_TRUE(scene.ok());
  const IoResult written = files_.write(scene.handle, "abc", 3);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.failure, FailureCode::kDiskFull);
  // The failed write leaves the handle open, so it still has to be closed, and that close
  // succeeds.
  EXPECT_TRUE(files_.close(scene.handle).ok());
}

TEST_F(PosixFileSystemTest, ReadsAndWritesCarryOnUntilEverythingIsMoved) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A pipe hands the bytes over as they come; the read must wait for all.
  std::thread writer([&] {
    // The pause after these 4 bytes makes it likely that the reader, which wants 8, finds the pipe
    // empty halfway and has to wait.
    EXPECT_TRUE(files_.write(pipeEnds[1], "0123", 4).ok());
    ::usleep(50'000);
    EXPECT_TRUE(files_.write(pipeEnds[1], "456789", 6).ok());
    // Closing this end is what tells the reader that no more will come; otherwise its second read,
    // which asks for 16 bytes, would wait for ever.
    EXPECT_TRUE(files_.close(pipeEnds[1]).ok());
  });
  char bytes[16] = {};
  // Takes all 4 bytes of the first write and 4 of the second, leaving "89" for the next read.
  const IoResult first = files_.read(pipeEnds[0], bytes, 8);
  EXPECT_TRUE(first.ok());
  EXPECT_EQ(std::string(bytes, first.count), "01234567");
  const IoResult rest = files_.read(pipeEnds[0], bytes, sizeof bytes);
  EXPECT_TRUE(rest.ok());
  EXPECT_EQ(std::string(bytes, rest.count), "89");
  writer.join();
  EXPECT_TRUE(files_.close(pipeEnds[0]).ok());
}

TEST_F(PosixFileSystemTest, CloseOfAHandleThatIsNotOpenIsRefused) {
  // A number far above the descriptors a test run normally has open, so the kernel answers with
  // EBADF.
  const IoResult closed = files_.close(9999);
  EXPECT_FALSE(closed.ok());
  EXPECT_EQ(closed.failure, FailureCode::kPathFileAccessError);
}

TEST_F(PosixFileSystemTest, AFontThatMayOnlyBeReadIsOpenedForReading) {
  writeFile(at("ROMAN.fnt"), "font", 0444);
  const std::string name = at("ROMAN.FNT");
  // Run as an ordinary user because root may write to a file whatever its mode, and the refusal
  // would never happen. The body returns 0 when all went as expected and a different number for
  // each step that did not.
  const int outcome = inChild(true, [&] {
    PosixFileSystem files;
    const OpenResult font = files.openFont(name);
    // Falls between 10 and 109, clear of the step numbers 2 to 4 and of the setup statuses from
    // 200.
    if (!font.ok()) return 10 + codeOf(*font.failure) % 100;
    char bytes[8];
    const IoResult read = files.read(font.handle, bytes, sizeof bytes);
    if (!read.ok() || std::string(bytes, read.count) != "font") return 2;
    // Shows how the font was opened: a handle for reading only refuses the write with EBADF, which
    // maps to the access error.
    const IoResult written = files.write(font.handle, "x", 1);
    if (written.ok()) return 3;
    return written.failure == FailureCode::kPathFileAccessError ? 0 : 4;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(readFile(at("ROMAN.fnt")), "font");
}

TEST_F(PosixFileSystemTest, AFontThatMayOnlyBeWrittenFailsAtItsFirstRead) {
  // Mode 0222 lets the file be written but not read. Opening therefore still succeeds, and the
  // missing right shows up at the first read.
  writeFile(at("ROMAN.fnt"), "font", 0222);
  const std::string name = at("ROMAN.fnt");
  const int outcome = inChild(true, [&] {
    PosixFileSystem files;
    const OpenResult font = files.openFont(name);
    // Adding 100 gives 100 to 199, so a refusal at the open is not taken for the access error
    // expected from the read.
    if (!font.ok()) return 100 + codeOf(*font.failure) % 100;
    char byte = 0;
    const IoResult read = files.read(font.handle, &byte, 1);
    return read.ok() ? 1 : codeOf(*read.failure);
  });
  EXPECT_EQ(outcome, codeOf(FailureCode::kPathFileAccessError));
}

TEST_F(PosixFileSystemTest, RefusedAccessForAnOrdinaryUser) {
  writeFile(at("LOCKED.dat"), "old", 0444);
  writeFile(at("SECRET.fnt"), "x", 0000);
  // A folder of mode 0555 can be listed and entered, but no file can be created in it.
  ASSERT_EQ(::mkdir(at("CLOSED").c_str(), 0555), 0);
  // Lower case on purpose: the name must first resolve to "LOCKED.dat" and then be refused. Taken
  // as a new name, it would create a second file.
  const std::string locked = at("locked.dat");
  const std::string secret = at("SECRET.fnt");
  const std::string inClosed = at("CLOSED/NEW.dat");
  struct Case {
    // The cases differ in which open they call, so each one brings its own call, made on the file
    // system object that the child creates.
    const char* what;
    std::function<OpenResult(PosixFileSystem&)> open;
  };
  const Case cases[] = {
      {"output that may not be written",
       [&](PosixFileSystem& f) { return f.createOutput(locked); }},
      {"font that may not be touched", [&](PosixFileSystem& f) { return f.openFont(secret); }},
      {"new file in a closed directory",
       [&](PosixFileSystem& f) { return f.createOutput(inClosed); }},
      {"new font in a closed directory", [&](PosixFileSystem& f) { return f.openFont(inClosed); }},
  };
  for (const Case& c : cases) {
    const int outcome = inChild(true, [&] {
      PosixFileSystem files;
      return openOutcome(c.open(files));
    });
    EXPECT_EQ(outcome, codeOf(FailureCode::kPathFileAccessError)) << c.what;
  }
  // A refused output must keep its old content, and a refused new file must not appear.
  EXPECT_EQ(readFile(at("LOCKED.dat")), "old");
  EXPECT_FALSE(exists(at("CLOSED/NEW.dat")));
}

TEST_F(PosixFileSystemTest, NoFurtherDescriptorIsTooManyFiles) {
  if (posix_test::kSanitized) GTEST_SKIP() << "the sanitizer runtime needs descriptors";
  writeFile(at("ROMAN.fnt"), "x");
  const std::string font = at("ROMAN.fnt");
  const std::string scene = at("ROMAN.dat");
  // Descriptors 0 to 2 are taken; the limit leaves room for exactly one.
  const int outcome = inChild(
      false,
      [&] {
        PosixFileSystem files;
        // Stays open on descriptor 3, the last one the limit allows, so the output below finds
        // none left.
        const OpenResult first = files.openFont(font);
        if (!first.ok()) return 1;
        return openOutcome(files.createOutput(scene));
      },
      4);
  EXPECT_EQ(outcome, codeOf(FailureCode::kTooManyFiles));
}

TEST_F(PosixFileSystemTest, AProgramFileInUseIsHeldByAnotherProgram) {
  const std::string program = at("RUNNING");
  // A private copy of the program is run, since the test tries to open the running file for
  // writing.
  writeFile(program, *readFile("/bin/sleep"), 0755);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), "5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::usleep(200'000);
  // Finds out by a plain open whether this kernel refuses to write to a running program. The pause
  // before it gives the child time to reach execl().
  const int probe = ::open(program.c_str(), O_WRONLY | O_CLOEXEC);
  // errno is read at once, before a later call can change it.
  const bool kernelRefuses = probe < 0 && errno == ETXTBSY;
  if (probe >= 0) ::close(probe);

  OpenResult asOutput;
  OpenResult asFont;
  // Where the kernel does not refuse, createOutput() would succeed and empty the program while it
  // runs, so neither open is tried.
  if (kernelRefuses) {
    asOutput = files_.createOutput(at("running"));
    asFont = files_.openFont(at("running"));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Skipped only now, after the child has been killed and waited for, so that no process is left
  // running from the test folder.
  if (!kernelRefuses) GTEST_SKIP() << "this kernel lets a running program's file be written";

  // The output needs to write and has nothing to fall back on, so the kernel's ETXTBSY reaches the
  // caller as permission denied.
  EXPECT_EQ(openOutcome(asOutput), codeOf(FailureCode::kPermissionDenied));
  // The font falls back to reading.
  ASSERT_TRUE(asFont.ok());
  EXPECT_TRUE(files_.close(asFont.handle).ok());
}

}  // namespace
}  // namespace glyphray
