/*
 * Hands blocks to a BlockWriter on top of a ReplacingFile and compares what reaches the disk with
 * what was handed over. One test refills two buffers in turn, then appends to the file directly;
 * the other lets a block fail under a file-size limit and collects the error from later calls. The
 * file is declared before the writer in both, so the writer is destroyed first.
 */
#include "platform/block_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/tool_error.h"
#include "platform/posix_support.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

class BlockWriterTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "out.inc"; }
  posix_test::TempDir dir_;
};

TEST_F(BlockWriterTest, BlocksArriveWholeAndInOrderFromTwoReusedBuffers) {
  // As TextOut uses it: two buffers, each refilled once the other is handed
  // over, so a block still being written would show as a wrong byte.
  std::string buffers[2] = {std::string(300000, '\0'), std::string(300000, '\0')};
  std::string expected;
  {
    ReplacingFile file(path());
    BlockWriter writer(file);
    for (int block = 0; block < 40; ++block) {
      std::string& buffer = buffers[block % 2];
      // Sizes shrink from 300000 to 300000 - 39 * 997 = 261117, and block 1 starts at 'b' where
      // block 0 starts at 'a', so a swapped or stale block changes the text.
      const std::size_t size = buffer.size() - static_cast<std::size_t>(block) * 997;
      for (std::size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<char>('a' + (static_cast<std::size_t>(block) + i) % 26);
      writer.write(std::string_view(buffer.data(), size));
      expected.append(buffer, 0, size);
    }
    // The last block may still be on its way; without the wait the tail could overtake it.
    writer.wait();
    file.write("tail");
    expected += "tail";
    file.commit();
  }
  const std::string text = posix_test::readFile(path()).value_or("");
  EXPECT_TRUE(text == expected) << text.size() << " bytes, " << expected.size() << " expected";
}

TEST_F(BlockWriterTest, RefusedBlockIsReportedByTheCallsAfterIt) {
  const std::string block(200000, 'x');
  std::string atWait;
  std::string atWrite;
  {
    const posix_test::FileSizeLimit limit(100000);
    ReplacingFile file(path());
    BlockWriter writer(file);
    // Outside any try on purpose: a refusal thrown by this first call would fail the test.
    writer.write(block);
    try {
      writer.wait();
    } catch (const ToolError& error) {
      atWait = error.what();
    }
    try {
      writer.write(block);
    } catch (const ToolError& error) {
      atWrite = error.what();
    }
  }
  EXPECT_EQ(atWait, path() + ": file too large (ulimit -f)");
  EXPECT_EQ(atWrite, atWait);
  EXPECT_NE(access(path().c_str(), F_OK), 0) << "nothing committed";
}

}  // namespace
}  // namespace glyphray
