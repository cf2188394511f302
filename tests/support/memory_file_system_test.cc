/*
 * Drives the in-memory file system through its public calls and checks the results by handle,
 * failure code and stored bytes. Each test starts with a fresh files_, so limits, refusals and
 * open handles do not carry over. Faults are set up before the call they should affect, and the
 * stored contents are then checked for side effects of a failed call.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphray {
namespace {

// The in-memory file system stands in for the real one in the unit tests,
// so it must answer as the real one does where the run can tell.
class MemoryFileSystemTest : public ::testing::Test {
 protected:
  // Reads until a successful read returns 0 bytes. The 4-byte buffer makes longer contents take
  // several reads, which relies on the handle's position moving on. For "abc" the counts are 3,
  // then 0. A failed read also ends the loop, or it would never stop.
  std::string readAll(FileHandle handle) {
    std::string bytes;
    char buffer[4];
    for (;;) {
      const IoResult read = files_.read(handle, buffer, sizeof buffer);
      EXPECT_TRUE(read.ok());
      if (!read.ok() || read.count == 0) return bytes;
      bytes.append(buffer, read.count);
    }
  }

  MemoryFileSystem files_;
};

TEST_F(MemoryFileSystemTest, NamesIgnoreCaseAndTakeEitherSlash) {
  files_.addFile("fonts/roman.fnt", "abc");
  const OpenResult font = files_.openFont("FONTS\\ROMAN.FNT");
  ASSERT_TRUE(font.ok());
  EXPECT_EQ(readAll(font.handle), "abc");
  const std::optional<FileId> same = files_.identify("Fonts/Roman.fnt");
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, font.id);
  // identify creates nothing, unlike openFont, so an unknown name has no id.
  EXPECT_FALSE(files_.identify("fonts/roman.dat"));
}

TEST_F(MemoryFileSystemTest, AMissingFontIsCreatedEmpty) {
  const OpenResult font = files_.openFont("NEW.fnt");
  ASSERT_TRUE(font.ok());
  EXPECT_EQ(readAll(font.handle), "");
  ASSERT_NE(files_.contents("new.FNT"), nullptr);
  EXPECT_EQ(*files_.contents("new.FNT"), "");
}

TEST_F(MemoryFileSystemTest, AnOutputIsEmptiedAndHoldsOnlyWhatIsWritten) {
  // Long old contents, so bytes left behind by the 3-byte write would show.
  files_.addFile("ROMAN.DAT", std::string(1000, 'x'));
  const OpenResult scene = files_.createOutput("ROMAN.dat");
  ASSERT_TRUE(scene.ok());
  // The emptying happens at the open, before any write.
  EXPECT_EQ(*files_.contents("ROMAN.DAT"), "");
  const IoResult written = files_.write(scene.handle, "new", 3);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.count, 3u);
  EXPECT_TRUE(files_.close(scene.handle).ok());
  EXPECT_EQ(*files_.contents("roman.dat"), "new");
  EXPECT_EQ(files_.writeSizes("ROMAN.dat"), std::vector<std::size_t>{3});
}

TEST_F(MemoryFileSystemTest, AFullDiskTakesWhatFitsThenNothing) {
  files_.setCapacity(5);
  const OpenResult scene = files_.createOutput("ROMAN.dat");
  ASSERT_TRUE(scene.ok());
  // Capacity 5 takes "abcde" of the 8 bytes and still reports success, so a caller has to compare
  // the count with what it asked for. The next write finds no room and fails.
  const IoResult first = files_.write(scene.handle, "abcdefgh", 8);
  EXPECT_TRUE(first.ok());
  EXPECT_EQ(first.count, 5u) << "a short write";
  const IoResult second = files_.write(scene.handle, "x", 1);
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.failure, FailureCode::kDiskFull);
  EXPECT_EQ(*files_.contents("ROMAN.dat"), "abcde");
}

TEST_F(MemoryFileSystemTest, RefusalsGiveTheirCodes) {
  files_.addFile("LOCKED.dat", "old");
  files_.refuseOpen("locked.dat", FailureCode::kPathFileAccessError);
  files_.addFile("BAD.fnt", "font");
  files_.refuseRead("BAD.fnt", FailureCode::kDeviceIoError);

  EXPECT_EQ(files_.createOutput("LOCKED.DAT").failure, FailureCode::kPathFileAccessError);
  EXPECT_EQ(*files_.contents("LOCKED.dat"), "old") << "a refused open empties nothing";
  // Names that fail the name check get that check's code and create no file.
  EXPECT_EQ(files_.openFont("ROM+AN.fnt").failure, FailureCode::kBadFileName);
  EXPECT_EQ(files_.createOutput("B:ROMAN.dat").failure, FailureCode::kDeviceUnavailable);
  EXPECT_FALSE(files_.exists("ROM+AN.fnt"));

  // A read refusal lets the open succeed and shows only at the first read.
  const OpenResult bad = files_.openFont("BAD.fnt");
  ASSERT_TRUE(bad.ok());
  char byte = 0;
  const IoResult read = files_.read(bad.handle, &byte, 1);
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.failure, FailureCode::kDeviceIoError);
}

TEST_F(MemoryFileSystemTest, OpensBeyondTheLimitAreTooManyFiles) {
  files_.setMaxOpen(2);
  const OpenResult font = files_.openFont("ROMAN.fnt");
  ASSERT_TRUE(font.ok());
  // The limit covers fonts and outputs together, so these two opens use both places.
  ASSERT_TRUE(files_.createOutput("ROMAN.dat").ok());
  EXPECT_EQ(files_.createOutput("ROMAN.deb").failure, FailureCode::kTooManyFiles);
  EXPECT_FALSE(files_.exists("ROMAN.deb"));
  // Closing the font frees one place, and the name refused above can then be opened.
  EXPECT_TRUE(files_.close(font.handle).ok());
  EXPECT_TRUE(files_.createOutput("ROMAN.deb").ok());
  EXPECT_EQ(files_.openCount(), 2u);
}

TEST_F(MemoryFileSystemTest, HandlesThatAreNotOpenAreRefused) {
  char byte = 0;
  EXPECT_EQ(files_.read(42, &byte, 1).failure, FailureCode::kPathFileAccessError);
  EXPECT_EQ(files_.write(42, "x", 1).failure, FailureCode::kPathFileAccessError);
  EXPECT_FALSE(files_.close(42).ok());
}

}  // namespace
}  // namespace glyphray
