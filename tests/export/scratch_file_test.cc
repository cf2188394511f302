#include "export/scratch_file.h"

#include <gtest/gtest.h>

#include "base/tool_error.h"
#include "platform/posix_support.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

// Bytes that differ from block to block, so that a block read at the wrong
// offset shows.
std::string patternOf(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  return bytes;
}

TEST(ScratchFileTest, ReadsBackWhatWasAppendedAcrossBlocks) {
  posix_test::TempDir dir;
  const std::string bytes = patternOf(300000);
  ScratchFile scratch(dir / "out.svg");
  // Uneven pieces, one of them larger than a block.
  std::size_t at = 0;
  for (std::size_t piece : {1u, 4095u, 70000u, 3u, 100000u}) {
    scratch.append(std::string_view(bytes).substr(at, piece));
    at += piece;
  }
  scratch.append(std::string_view(bytes).substr(at));
  EXPECT_EQ(scratch.size(), bytes.size());

  std::string back;
  char buffer[9999];
  for (std::uint64_t offset = 0;;) {
    std::size_t got = scratch.read(offset, buffer, sizeof buffer);
    if (got == 0) break;
    back.append(buffer, got);
    offset += got;
  }
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(scratch.read(bytes.size() - 5, buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), bytes.substr(bytes.size() - 5));

  // More may follow a read, and a copy takes everything.
  scratch.append("tail");
  ReplacingFile out(dir / "out.svg");
  out.write("head");
  scratch.copyTo(out);
  out.commit();
  EXPECT_EQ(posix_test::readFile(dir / "out.svg"), "head" + bytes + "tail");
}

TEST(ScratchFileTest, LeavesNoNameBehind) {
  posix_test::TempDir dir;
  {
    ScratchFile scratch(dir / "out.3mf");
    scratch.append("bytes");
    EXPECT_TRUE(posix_test::namesIn(dir.path()).empty());
  }
  EXPECT_TRUE(posix_test::namesIn(dir.path()).empty());
}

TEST(ScratchFileTest, FailuresNameTheOutput) {
  posix_test::TempDir dir;
  try {
    ScratchFile scratch(dir / "missing/out.3mf");
    FAIL() << "made a scratch file in a missing folder";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), dir / "missing/out.3mf: No such file or directory");
  }
  // A disk that refuses the bytes: a file-size limit below a block.
  ScratchFile scratch(dir / "out.3mf");
  posix_test::FileSizeLimit limit(1000);
  try {
    scratch.append(patternOf(200000));
    FAIL() << "the limit let 200000 bytes through";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), dir / "out.3mf: file too large (ulimit -f)");
  }
}

}  // namespace
}  // namespace glyphray
