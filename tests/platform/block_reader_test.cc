#include "platform/block_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/tool_error.h"
#include "platform/mapped_window.h"
#include "platform/posix_support.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

// Reads `fd` as LineSource does, carrying each text's last `keep` bytes
// (fewer where the text is shorter) into the next one; returns what it saw
// in order, each byte once, and checks that every carry comes back first.
std::string readAll(int fd, std::size_t block, std::size_t carry, std::size_t keep) {
  BlockReader reader(fd, "in.dat", block, carry);
  std::string seen;
  std::string carried;
  std::string_view text = reader.next({});
  for (;;) {
    EXPECT_EQ(text.substr(0, carried.size()), carried);
    const bool end = reader.atEnd();
    const std::size_t kept = end ? 0 : std::min(keep, text.size());
    seen.append(text.substr(0, text.size() - kept));
    if (end) return seen;
    carried = std::string(text.substr(text.size() - kept));
    text = reader.next(text.substr(text.size() - kept));
  }
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + i * 7 % 26 + i / 26 % 3);
  }
  return bytes;
}

TEST(BlockReaderTest, GivesEveryByteOnceWithItsCarryFromFilesAndPipes) {
  posix_test::TempDir dir;
  const std::size_t page = MappedWindow::pageSize();
  // Blocks of 16 bytes read a file; blocks of two pages map it. Pipes are
  // read either way.
  for (const auto& [block, carry] :
       {std::pair{std::size_t{16}, std::size_t{8}}, std::pair{2 * page, std::size_t{300}}}) {
    // Sizes around a block: an empty input, one short block, whole blocks
    // (the thread starts after the first), and many of them.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, block, block + 1, 7 * block + 17}) {
      for (std::size_t keep : {std::size_t{0}, std::size_t{3}, carry}) {
        SCOPED_TRACE("block " + std::to_string(block) + ", size " + std::to_string(size) +
                     ", keep " + std::to_string(keep));
        const std::string bytes = pattern(size);
        posix_test::writeFile(dir / "in.dat", bytes);
        const int fd = open((dir / "in.dat").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(readAll(fd, block, carry, keep), bytes);
        close(fd);

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
          // Pieces of 7 bytes: reads come back short, as from a pipe.
          for (std::size_t at = 0; at < bytes.size(); at += 7) {
            const std::string_view piece = std::string_view(bytes).substr(at, 7);
            if (write(ends[1], piece.data(), piece.size()) < 0) break;
          }
          close(ends[1]);
        });
        EXPECT_EQ(readAll(ends[0], block, carry, keep), bytes);
        writer.join();
        close(ends[0]);
      }
    }
  }
}

TEST(BlockReaderTest, GoesOnFromTheFilesOffset) {
  // A caller that has read the first bytes itself gets the rest, mapped or
  // read.
  posix_test::TempDir dir;
  const std::size_t page = MappedWindow::pageSize();
  const std::string bytes = pattern(5 * page);
  posix_test::writeFile(dir / "in.dat", bytes);
  for (std::size_t block : {std::size_t{16}, 2 * page}) {
    for (off_t skip : {off_t{5}, static_cast<off_t>(page + 3)}) {
      const int fd = open((dir / "in.dat").c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(lseek(fd, skip, SEEK_SET), skip);
      EXPECT_EQ(readAll(fd, block, 8, 3), bytes.substr(static_cast<std::size_t>(skip)))
          << "block " << block << ", from " << skip;
      close(fd);
    }
  }
}

TEST(BlockReaderTest, ReadErrorNamesTheInput) {
  posix_test::TempDir dir;
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  BlockReader reader(fd, "in.dat", 16, 8);
  try {
    reader.next({});
    ADD_FAILURE() << "a folder read as a file";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(), "in.dat: Is a directory");
  }
  close(fd);
}

TEST(BlockReaderDeathTest, MappedFileCutShortEndsTheRunWithAMessageAndNoTemporaries) {
  posix_test::TempDir dir;
  const std::size_t page = MappedWindow::pageSize();
  posix_test::writeFile(dir / "in.dat", pattern(8 * page));
  ReplacingFile output(dir / "out.inc");
  const std::string temporary = output.temporaryPath();
  EXPECT_EXIT(
      {
        const int fd = open((dir / "in.dat").c_str(), O_RDONLY);
        BlockReader reader(fd, "in.dat", 2 * page, 300);
        const std::string_view text = reader.next({});
        // Another program cuts the file short while it is read.
        if (truncate((dir / "in.dat").c_str(), 0) != 0) std::exit(3);
        const volatile char last = text.back();
        (void)last;
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      "in.dat: the file was cut short or could not be read while it was being read\n");
  EXPECT_NE(access(temporary.c_str(), F_OK), 0) << "temporary left behind";
}

}  // namespace
}  // namespace glyphray
