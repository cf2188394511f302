/*
 * Checks gunzip against streams packed by the gzip program, then against damaged, shortened and
 * oversized ones. The failure helper turns the ToolError into text, so each refusal is compared
 * word for word.
 */
#include "font_import/gzip_layer.h"

#include <gtest/gtest.h>

#include "base/tool_error.h"
#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

std::string failure(std::string_view bytes, std::size_t cap = 1 << 20) {
  try {
    gunzip(bytes, "f.gz", cap);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no failure";
}

class GzipLayerTest : public ::testing::Test {
 protected:
  posix_test::TempDir dir_;
};

TEST_F(GzipLayerTest, GivesWhatTheGzipProgramPackedMembersJoined) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7 % 251);
  const std::string packed = font_test::gzipped(content, dir_);
  ASSERT_TRUE(isGzip(packed));
  EXPECT_EQ(gunzip(packed, "f.gz", 1 << 20), content);
  // Two members make one stream; bytes after the last member are ignored.
  EXPECT_EQ(
      gunzip(packed + font_test::gzipped("tail", dir_) + std::string(9, '\0'), "f.gz", 1 << 20),
      content + "tail");
  // The first magic byte alone is not enough to be taken for gzip.
  EXPECT_FALSE(isGzip("\x1F"));
  EXPECT_FALSE(isGzip(std::string("\x36\x04\x02\x10", 4)));
}

TEST_F(GzipLayerTest, CorruptTruncatedAndOversizedStreamsAreRefused) {
  const std::string content(5000, 'a');
  const std::string packed = font_test::gzipped(content + "bcdefgh", dir_);
  std::string badCheckSum = packed;
  // A gzip member ends with four bytes of CRC-32 and four of length, so six from the end is inside
  // the checksum. The XOR guarantees that the byte changes.
  badCheckSum[packed.size() - 6] ^= 0x55;  // inside the CRC-32
  std::string badData = packed;
  badData[12] = '\xFF';  // a block type deflate does not have
  std::string badHeader = packed;
  badHeader[2] = 7;  // not deflate
  EXPECT_EQ(failure(badCheckSum), "f.gz: corrupt gzip stream");
  EXPECT_EQ(failure(badData), "f.gz: corrupt gzip stream");
  EXPECT_EQ(failure(badHeader), "f.gz: corrupt gzip stream");
  // Cutting 8 bytes removes exactly the trailer and leaves the compressed data complete, yet it
  // still counts as truncated. The last cut leaves only the two magic bytes.
  for (std::size_t cut : {std::size_t{1}, std::size_t{8}, packed.size() / 2, packed.size() - 2}) {
    EXPECT_EQ(failure(std::string_view(packed).substr(0, packed.size() - cut)),
              "f.gz: truncated gzip stream")
        << cut;
  }
  // The content is 5000 + 7 = 5007 bytes, so a cap of 5006 refuses it and a cap equal to its size
  // lets it through.
  EXPECT_EQ(failure(packed, 5006), "f.gz: too large (over 5006 bytes once uncompressed)");
  EXPECT_EQ(gunzip(packed, "f.gz", 5007).size(), 5007u);
}

}  // namespace
}  // namespace glyphray
