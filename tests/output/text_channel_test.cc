#include "output/text_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/failure_locations.h"
#include "output/open_files.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

TEST(FileChannelTest, WritesWholeBlocksOnlyWhenTheNextByteArrives) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  TextChannel& out = files.openOutput("OUT.dat", location::kOpenSceneFile);
  const std::string line(100, 'x');
  for (int i = 0; i < 5; ++i) {
    out.writeRaw(line);
    out.endLine();  // 510 bytes so far: nothing written
  }
  EXPECT_TRUE(fs.writeSizes("OUT.dat").empty());
  out.writeItem("ab");  // the buffer now holds exactly 512: still nothing
  EXPECT_TRUE(fs.writeSizes("OUT.dat").empty());
  out.writeItem("c");
  EXPECT_EQ(fs.writeSizes("OUT.dat"), (std::vector<std::size_t>{512}));
  out.close();
  EXPECT_EQ(fs.writeSizes("OUT.dat"), (std::vector<std::size_t>{512, 1}));
  EXPECT_EQ(fs.contents("OUT.dat")->size(), 513u);
  EXPECT_TRUE(files.empty());
}

TEST(FileChannelTest, StoresEveryByteValueUnchangedAndNothingMore) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  TextChannel& out = files.openOutput("BYTES.deb", location::kOpenPreviewFile);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  out.writeItem(all);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("bytes.deb"), all);
}

TEST(FileChannelTest, NothingBreaksALongFileLine) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  TextChannel& out = files.openOutput("ROW.deb", location::kOpenPreviewFile);
  for (int i = 0; i < 256; ++i) out.writeItem(i % 2 ? "#" : " ");
  out.endLine();
  files.closeAllFiles();
  const std::string& text = *fs.contents("ROW.deb");
  ASSERT_EQ(text.size(), 258u);
  EXPECT_EQ(text.find('\r'), 256u);
}

// Lines rendered in place keep the block rule: the same write calls and
// bytes as the same lines written raw, also where a line ends a block
// exactly or runs across a border; and a refused block loses only the bytes
// the file did not take.
TEST(FileChannelTest, LinesRenderedInPlaceKeepTheBlockRule) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  TextChannel& inPlace = files.openOutput("A.dat", location::kOpenSceneFile);
  TextChannel& raw = files.openOutput("B.dat", location::kOpenSceneFile);
  char fill = 'a';
  for (const std::size_t length : {256u, 256u, 1u, 200u, 255u, 56u, 256u, 1u, 511u - 256u}) {
    const std::string line(length, fill++);
    // The whole room is written; only the line is taken.
    std::string room = line;
    room.resize(kLineSpace, '?');
    std::memcpy(inPlace.lineSpace(), room.data(), kLineSpace);
    inPlace.commitLine(inPlace.lineSpace() + length);
    raw.writeRaw(line);
    ASSERT_EQ(fs.writeSizes("A.dat"), fs.writeSizes("B.dat")) << "after " << line;
  }
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("A.dat"), *fs.contents("B.dat"));

  TextChannel& full = files.openOutput("C.dat", location::kOpenSceneFile);
  fs.setCapacity(fs.contents("A.dat")->size() * 2 + 600);
  const std::string line(200, 'z');
  try {
    for (;;) {
      std::memcpy(full.lineSpace(), line.data(), line.size());
      full.commitLine(full.lineSpace() + line.size());
    }
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kDiskFull);
  }
  EXPECT_FALSE(full.isOpen());
  EXPECT_EQ(*fs.contents("C.dat"), std::string(600, 'z'));
}

TEST(FileChannelTest, AShortWriteLosesOnlyTheUntakenBytesOfThatFile) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  TextChannel& scene = files.openOutput("A.dat", location::kOpenSceneFile);
  TextChannel& preview = files.openOutput("A.deb", location::kOpenPreviewFile);
  preview.writeItem("kept");
  fs.setCapacity(600);
  scene.writeRaw(std::string(512, 's'));
  scene.writeRaw(std::string(512, 't'));  // first block taken whole
  try {
    scene.writeRaw("u");  // second block: only 88 bytes fit
    FAIL() << "no failure raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kDiskFull);
  }
  EXPECT_FALSE(scene.isOpen());
  EXPECT_EQ(fs.openCount(), 1u);  // the scene file was released at once
  EXPECT_EQ(*fs.contents("A.dat"), std::string(512, 's') + std::string(88, 't'));
  fs.setCapacity(100000);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("A.deb"), "kept");
  EXPECT_EQ(fs.openCount(), 0u);
}

// The fit rule: a line end goes before an item that does not fit, unless the
// column is 0.
struct FitCase {
  bool screen;
  std::size_t before;  // characters already on the line
  std::size_t item;    // length of the next item
  bool breaks;
};

class ConsoleFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(ConsoleFitTest, BreaksOnlyWhenTheItemDoesNotFit) {
  const FitCase& c = GetParam();
  FakeConsole device(c.screen);
  TextChannel console(device);
  console.writeRaw(std::string(c.before, 'a'));
  console.writeItem(std::string(c.item, 'b'));
  const std::string expected =
      std::string(c.before, 'a') + (c.breaks ? "\r\n" : "") + std::string(c.item, 'b');
  EXPECT_EQ(device.text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFitTest,
    testing::Values(
        FitCase{false, 0, 200, false},                              // column 0: never a break
        FitCase{false, 1, 79, false},                               // fits exactly
        FitCase{false, 1, 80, true}, FitCase{false, 80, 0, false},  // no room, empty item
        FitCase{false, 81, 0, true},                                // a redirected line past W
        FitCase{false, 100, 1, true}, FitCase{true, 80, 0, false},  // a just-filled row counts as W
        FitCase{true, 80, 1, true}, FitCase{true, 81, 79, false},   // the row wrapped: column 1
        FitCase{true, 100, 60, false},                              // column 20
        FitCase{true, 100, 61, true}, FitCase{true, 160, 1, true}));

TEST(ConsoleTest, ColumnFollowsTheScreenRows) {
  FakeConsole device(true);
  TextChannel console(device);
  const std::pair<std::size_t, int> steps[] = {{0, 0}, {79, 79}, {1, 80}, {1, 1}, {79, 80}, {1, 1}};
  for (const auto& [more, column] : steps) {
    console.writeRaw(std::string(more, 'x'));
    EXPECT_EQ(console.column(), column);
  }
  console.endLine();
  EXPECT_EQ(console.column(), 0);
}

// A quoted 100-character base name: the report's first line as text items.
std::string reportFirstLine(bool screen) {
  FakeConsole device(screen);
  TextChannel console(device);
  console.writeItem("'");
  console.writeItem(std::string(100, 'N'));
  console.writeItem(".fnt");
  console.writeItem("'");
  console.writeRaw(" is rest");
  console.endLine();
  return device.text();
}

TEST(ConsoleTest, LongBaseNameRedirectedGivesThreeLines) {
  EXPECT_EQ(reportFirstLine(false), "'\r\n" + std::string(100, 'N') + "\r\n.fnt' is rest\r\n");
}

TEST(ConsoleTest, LongBaseNameOnTheScreenWrapsWithoutASecondBreak) {
  EXPECT_EQ(reportFirstLine(true), "'\r\n" + std::string(100, 'N') + ".fnt' is rest\r\n");
}

}  // namespace
}  // namespace glyphray
