/*
 * Exercises how a run's font, scene and preview files are opened and closed, using an in-memory
 * file system. The tests prepare stored bytes or a forced failure, open files in a set order, then
 * compare the failure code and the stored contents after closeAllFiles().
 */
#include "output/open_files.h"

#include <gtest/gtest.h>

#include "convert/failure_locations.h"
#include "support/memory_file_system.h"

namespace glyphray {
namespace {

// Returns the code of the RunFailure that the operation raises; other exception types pass
// through. If nothing is raised, the test is marked failed and the code returned is one no test
// here expects.
FailureCode failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunFailure& failure) {
    return failure.code();
  }
  ADD_FAILURE() << "no failure raised";
  return FailureCode::kDeviceIoError;
}

TEST(OpenFilesTest, AnOpenFileUnderAnotherCaseIsRefusedBeforeItIsEmptied) {
  MemoryFileSystem fs;
  fs.addFile("ROMAN.DAT", "font bytes");
  OpenFiles files(fs);
  files.openFont("ROMAN.DAT", location::kOpenFontFile);
  EXPECT_EQ(failureOf([&] { files.openOutput("ROMAN.dat", location::kOpenSceneFile); }),
            FailureCode::kFileAlreadyOpen);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("ROMAN.DAT"), "font bytes");
}

TEST(OpenFilesTest, PreviewNamedLikeTheFontLeavesTheSceneFileEmpty) {
  MemoryFileSystem fs;
  fs.addFile("ROMAN.DEB", "font bytes");
  fs.addFile("ROMAN.dat", "old scene text");
  OpenFiles files(fs);
  files.openFont("ROMAN.DEB", location::kOpenFontFile);
  files.openOutput("ROMAN.dat", location::kOpenSceneFile);
  // Differs from the open font only in case, so it is refused, but the scene file opened just
  // before has already lost its old text.
  EXPECT_EQ(failureOf([&] { files.openOutput("ROMAN.deb", location::kOpenPreviewFile); }),
            FailureCode::kFileAlreadyOpen);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("ROMAN.dat"), "");
  EXPECT_EQ(*fs.contents("ROMAN.DEB"), "font bytes");
}

TEST(OpenFilesTest, RefusedOpenLeavesEarlierFilesOpenForTheEnd) {
  MemoryFileSystem fs;
  fs.refuseOpen("X.deb", FailureCode::kPathFileAccessError);
  OpenFiles files(fs);
  files.openFont("X.fnt", location::kOpenFontFile);
  files.openOutput("X.dat", location::kOpenSceneFile).writeItem("kept");
  EXPECT_EQ(failureOf([&] { files.openOutput("X.deb", location::kOpenPreviewFile); }),
            FailureCode::kPathFileAccessError);
  // Font and scene remain; the refused preview adds nothing.
  EXPECT_EQ(fs.openCount(), 2u);
  files.closeAllFiles();
  EXPECT_EQ(fs.openCount(), 0u);
  EXPECT_EQ(*fs.contents("X.dat"), "kept");
  EXPECT_TRUE(fs.exists("X.fnt"));  // a missing font file is created empty
}

TEST(OpenFilesTest, CloseAllGoesOnAfterAFailingFile) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  files.openFont("F.fnt", location::kOpenFontFile);
  files.openOutput("F.dat", location::kOpenSceneFile).writeItem(std::string(20, 'd'));
  files.openOutput("F.deb", location::kOpenPreviewFile).writeItem("preview");
  // Lowered only after both writes, so the shortage shows up at closing.
  fs.setCapacity(10);
  EXPECT_EQ(failureOf([&] { files.closeAllFiles(); }), FailureCode::kDiskFull);
  EXPECT_FALSE(files.empty());
  fs.setCapacity(1000);
  files.closeAllFiles();
  EXPECT_TRUE(files.empty());
  // Of 20 bytes, the 10 that fit were stored; the second close does not add the rest, despite the
  // new room.
  EXPECT_EQ(*fs.contents("F.dat"), std::string(10, 'd'));
  EXPECT_EQ(*fs.contents("F.deb"), "preview");
}

}  // namespace
}  // namespace glyphray
