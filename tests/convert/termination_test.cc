/*
 * Runs small pieces of work through runToEnd on an in-memory file system, a recording console and
 * a scripted keyboard, then checks exit status, console text, file bytes and open files. A test
 * passes runWith a function that opens the files, writes, and may raise a failure. Hooks on
 * console and keyboard count the open files when the report starts and when the prompt waits,
 * which is how the order of reporting, closing and prompting gets checked. Faults have to be set
 * on faulty_ before runWith, because writes and closes consult them during the run.
 */
#include "convert/termination.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "convert/failure_locations.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

constexpr FailureLocation kWhere{0x0103, 0x0001};
constexpr std::string_view kTail = " in line No line number in module GLYPHRAY at address ";

std::string reportLine(std::string_view message, std::string_view location) {
  // A report carries its own line end on both sides, so two reports in a row show an empty line
  // between them.
  return "\r\n" + std::string(message) + std::string(kTail) + std::string(location) + "\r\n";
}

// The in-memory file system with two more faults, tied to one output file
// each: a close that fails, and a disk that takes only so many more bytes.
class FaultyFiles : public FileSystem {
 public:
  explicit FaultyFiles(MemoryFileSystem& memory) : memory_(memory) {}

  void failClose(std::string name, FailureCode code) { closeFailures_[std::move(name)] = code; }
  void limitWrites(std::string name, std::size_t bytes) { room_[std::move(name)] = bytes; }

  OpenResult openFont(std::string_view name) override { return memory_.openFont(name); }
  std::optional<FileId> identify(std::string_view name) override { return memory_.identify(name); }
  OpenResult createOutput(std::string_view name) override {
    const OpenResult result = memory_.createOutput(name);
    // write and close receive only a handle, so the name is kept here to find the fault. The
    // spelling passed to failClose or limitWrites must equal the one passed to createOutput, as
    // the maps compare names exactly.
    if (result.ok()) names_[result.handle] = std::string(name);
    return result;
  }
  IoResult read(FileHandle file, void* buffer, std::size_t size) override {
    return memory_.read(file, buffer, size);
  }
  IoResult write(FileHandle file, const void* data, std::size_t size) override {
    auto room = room_.find(names_[file]);
    if (room == room_.end()) return memory_.write(file, data, size);
    // With 3 bytes of room, a write of 7 passes on 3 and leaves 0, so the next write takes
    // nothing. No failure code is made here: the expected "Disk full" has to follow from the
    // shortened write.
    const std::size_t taken = std::min(size, room->second);
    room->second -= taken;
    return memory_.write(file, data, taken);
  }
  IoResult close(FileHandle file) override {
    // The file is really closed before the failure is returned. Tests with a failing close can
    // therefore still expect an open count of 0.
    const IoResult result = memory_.close(file);
    auto failure = closeFailures_.find(names_[file]);
    if (failure == closeFailures_.end()) return result;
    return IoResult{failure->second, 0};
  }

 private:
  MemoryFileSystem& memory_;
  std::map<FileHandle, std::string> names_;
  std::map<std::string, FailureCode> closeFailures_;
  std::map<std::string, std::size_t> room_;
};

TEST(FailureReportTest, IsOneLineBetweenLineEndsWithTheLocationInUpperCaseHex) {
  struct Case {
    FailureCode code;
    FailureLocation where;
    std::string expected;
  };
  // The first case spells out the whole text, so the wording is also checked apart from
  // reportLine. 0x0A0B needs its leading zero, 0xBEEF its capitals, and 99 stands for a code that
  // has no message of its own.
  const Case cases[] = {
      {FailureCode::kDivisionByZero,
       {0x0103, 0x0001},
       "\r\nDivision by zero in line No line number in module GLYPHRAY at address 0103:0001\r\n"},
      {FailureCode::kDiskFull, {0xBEEF, 0x0A0B}, reportLine("Disk full", "BEEF:0A0B")},
      {FailureCode::kFileAlreadyOpen, {0, 0}, reportLine("File already open", "0000:0000")},
      {FailureCode::kPathFileAccessError,
       {0xFFFF, 0xFFFF},
       reportLine("Path/File access error", "FFFF:FFFF")},
      {static_cast<FailureCode>(99),
       {0x0202, 0x0001},
       reportLine("Unprintable error", "0202:0001")},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    writeFailureReport(console, c.code, c.where);
    EXPECT_EQ(console.text(), c.expected);
  }
}

class RunToEndTest : public ::testing::Test {
 protected:
  RunToEndTest() {
    memory_.addFile("ROMAN.fnt", "font");
    // What the report saw: the files still open when its first byte went out.
    console_.beforeFirstByte([this] { openAtReport_ = memory_.openCount(); });
  }

  // Opens the font file, the scene file and the preview file, as a run does.
  void openAll() {
    // Three files are open after this, the number the tests expect at the report. The scene file
    // comes before the preview file, and failures on closing are expected in that same order.
    files_.openFont("ROMAN.fnt", kWhere);
    scene_ = &files_.openOutput("ROMAN.dat", kWhere);
    preview_ = &files_.openOutput("ROMAN.deb", kWhere);
  }

  int runWith(bool interactive, const std::function<void()>& run) {
    // Made anew for each run because whether it is interactive is fixed at construction. Until
    // runWith has been called keyboard_ is null, so tests read its waits only afterwards.
    keyboard_ =
        std::make_unique<ScriptedKeyboard>(std::vector<KeyPoll>{}, KeyPoll::kNone, interactive);
    // What the prompt had shown, and the files still open, when it waited.
    keyboard_->onWait([this] {
      consoleAtWait_ = console_.text();
      openAtWait_ = memory_.openCount();
    });
    return runToEnd(files_, console_, *keyboard_, run);
  }

  std::string file(std::string_view name) const {
    // A file that does not exist gives a null pointer; the marker text keeps that apart from a
    // file that exists but is empty.
    const std::string* bytes = memory_.contents(name);
    return bytes ? *bytes : "<missing>";
  }

  // The order of these members matters: faulty_ keeps a reference to memory_, and files_ is built
  // on faulty_, so each is constructed after what it uses and destroyed before it.
  MemoryFileSystem memory_;
  FaultyFiles faulty_{memory_};
  OpenFiles files_{faulty_};
  FakeConsole console_;
  std::unique_ptr<ScriptedKeyboard> keyboard_;
  std::string consoleAtWait_;
  // 99 is a count no test expects. If the hook never ran, the value could not pass for "no file
  // open".
  std::size_t openAtWait_ = 99;
  TextChannel* scene_ = nullptr;
  TextChannel* preview_ = nullptr;
  std::size_t openAtReport_ = 99;
};

TEST_F(RunToEndTest, AnOrderlyEndClosesEveryFileWithItsTextAndSaysNothing) {
  const int status = runWith(true, [&] {
    openAll();
    scene_->writeItem("scene");
    scene_->endLine();
    // No endLine follows, so the expected bytes show that closing writes the pending text without
    // adding a line end.
    preview_->writeItem("open line");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(console_.text(), "");
  EXPECT_EQ(keyboard_->waits(), 0);
  EXPECT_EQ(file("ROMAN.dat"), "scene\r\n");
  EXPECT_EQ(file("ROMAN.deb"), "open line");
  EXPECT_EQ(memory_.openCount(), 0u);
  EXPECT_TRUE(files_.empty());
}

TEST_F(RunToEndTest, AFailureIsReportedThenEveryFileIsClosedWithItsText) {
  const int status = runWith(false, [&] {
    openAll();
    scene_->writeItem("DECLARE Char_20 = ");
    preview_->writeItem("{ }");
    preview_->endLine();
    raiseFailure(FailureCode::kIllegalFunctionCall, kWhere);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(), reportLine("Illegal function call", "0103:0001"));
  EXPECT_EQ(openAtReport_, 3u) << "the report comes before the closing";
  EXPECT_EQ(keyboard_->waits(), 0) << "no prompt unless interactive";
  EXPECT_EQ(file("ROMAN.dat"), "DECLARE Char_20 = ") << "the open line stays open";
  EXPECT_EQ(file("ROMAN.deb"), "{ }\r\n");
  EXPECT_EQ(file("ROMAN.fnt"), "font");
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, AnInteractiveFailurePromptsAfterTheFilesAreClosed) {
  const int status = runWith(true, [&] {
    openAll();
    raiseFailure(FailureCode::kDivisionByZero, kWhere);
  });
  EXPECT_EQ(status, 255);
  const std::string report = reportLine("Division by zero", "0103:0001");
  EXPECT_EQ(keyboard_->waits(), 1);
  // At the wait the prompt has no line end yet; the final text below has one, so it is written
  // only after the wait is over.
  EXPECT_EQ(consoleAtWait_, report + "\r\nHit any key to return to system");
  EXPECT_EQ(openAtWait_, 0u);
  EXPECT_EQ(console_.text(), report + "\r\nHit any key to return to system\r\n");
}

TEST_F(RunToEndTest, FailuresWhileClosingAreReportedUnderTheFirstLocationAndClosingGoesOn) {
  faulty_.failClose("ROMAN.dat", FailureCode::kDeviceIoError);
  const int status = runWith(true, [&] {
    openAll();
    scene_->writeItem("scene text");
    preview_->writeItem("preview text");
    raiseFailure(FailureCode::kDivisionByZero, kWhere);
  });
  EXPECT_EQ(status, 255);
  // The failed close is reported under kWhere, where the division by zero was raised, and the
  // prompt appears once, after both reports.
  EXPECT_EQ(console_.text(), reportLine("Division by zero", "0103:0001") +
                                 reportLine("Device I/O error", "0103:0001") +
                                 "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(file("ROMAN.dat"), "scene text") << "its bytes went out before the close failed";
  EXPECT_EQ(file("ROMAN.deb"), "preview text");
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, EveryFileThatFailsToCloseGetsItsOwnLine) {
  faulty_.failClose("ROMAN.dat", FailureCode::kDeviceIoError);
  faulty_.failClose("ROMAN.deb", FailureCode::kPermissionDenied);
  const int status = runWith(false, [&] {
    openAll();
    // A location other than kWhere shows that the close reports repeat whatever location the first
    // failure had.
    raiseFailure(FailureCode::kOverflow, FailureLocation{0x0104, 0x0002});
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(), reportLine("Overflow", "0104:0002") +
                                 reportLine("Device I/O error", "0104:0002") +
                                 reportLine("Permission denied", "0104:0002"));
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, AFailedWriteClosesThatFileAtOnceAndTheOtherKeepsAllItsText) {
  faulty_.limitWrites("ROMAN.dat", 100);
  const std::string previewText(700, 'p');
  const int status = runWith(false, [&] {
    openAll();
    // This text stays healthy while the scene file fails, and all 700 bytes must be there after
    // the closing.
    preview_->writeItem(previewText);
    scene_->writeItem(std::string(600, 's'));  // the first block is taken in part
    scene_->writeItem("never reached");
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(), reportLine("Disk full", "0202:0001"));
  // Only the font and preview files are left of the three. The single report also shows that the
  // closing did not fail again on the scene file.
  EXPECT_EQ(openAtReport_, 2u) << "the scene file was closed before the report";
  EXPECT_EQ(file("ROMAN.dat"), std::string(100, 's')) << "only what the disk took";
  EXPECT_EQ(file("ROMAN.deb"), previewText);
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, AFailureAtTheOrderlyEndTakesTheFailurePath) {
  // "preview" is too short to be written before the closing, so the work function returns normally
  // and the shortage shows only at the close: 3 of the 7 bytes fit, and the status becomes 255.
  faulty_.limitWrites("ROMAN.deb", 3);
  const int status = runWith(false, [&] {
    openAll();
    scene_->writeItem("scene");
    preview_->writeItem("preview");
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(), reportLine("Disk full", "0202:0001"));
  EXPECT_EQ(file("ROMAN.dat"), "scene");
  EXPECT_EQ(file("ROMAN.deb"), "pre");
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, RunningOutOfMemoryEndsTheRunLikeAFailure) {
  const int status = runWith(true, [&] {
    openAll();
    scene_->writeItem("scene");
    // std::bad_alloc carries no location, so the report shows a fixed one, 0203:0002, instead of
    // kWhere.
    throw std::bad_alloc();
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(),
            reportLine("Out of memory", "0203:0002") + "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(file("ROMAN.dat"), "scene");
  EXPECT_EQ(memory_.openCount(), 0u);
}

TEST_F(RunToEndTest, AFailureBeforeAnyFileIsOpenOnlyReports) {
  const int status =
      runWith(false, [&] { files_.openFont("A:ROMAN.fnt", location::kOpenFontFile); });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console_.text(), reportLine("Device unavailable", "0101:0007"));
  EXPECT_TRUE(files_.empty());
}

}  // namespace
}  // namespace glyphray
