#include "convert/font_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/failure_locations.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using Row = std::vector<std::uint8_t>;

// A file system that hands over at most a few bytes per read, as a device
// may before the end of a file.
class TrickleFileSystem : public MemoryFileSystem {
 public:
  IoResult read(FileHandle file, void* buffer, std::size_t size) override {
    return MemoryFileSystem::read(file, buffer, std::min<std::size_t>(size, 3));
  }
};

FontHeader headerOf(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.addFile("F.fnt", bytes);
  const OpenResult font = fs.openFont("F.fnt");
  return FontReader(fs, font.handle).readHeader();
}

TEST(FontReaderTest, Header) {
  const struct {
    std::string bytes;
    FontHeader header;
  } cases[] = {
      {bytesOf({0x07, 0x08, 0x00, 0x00, 8, 8, 8}), {2055, 256, 0, 8, 8, 8}},
      {bytesOf({0x00, 0x80, 0x01, 0x41, 5, 3, 3}), {32768, 1, 65, 5, 3, 3}},
      {bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), {65535, 255, 255, 255, 255, 255}},
      // Bytes missing from a short file read as zero.
      {bytesOf({0x01, 0x02, 0x03}), {513, 3, 0, 0, 0, 0}},
      {"", {0, 256, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(headerOf(c.bytes), c.header) << c.bytes.size() << " bytes";
}

TEST(FontReaderTest, RowLengthRoundsHalvesToEven) {
  const struct {
    std::int16_t bytesPerChar;
    std::int16_t ySize;
    std::int16_t rowLength;
  } cases[] = {
      {8, 8, 1}, {12, 8, 2}, {20, 8, 2},    {28, 8, 4},    {15, 8, 2},    {9, 8, 1},
      {5, 8, 1}, {4, 8, 0},  {0, 8, 0},     {3, 2, 2},     {5, 2, 2},     {255, 1, 255},
      {1, 3, 0}, {2, 3, 1},  {255, 255, 1}, {127, 255, 0}, {128, 255, 1},
  };
  for (const auto& c : cases) {
    FontHeader header;
    header.bytesPerChar = c.bytesPerChar;
    header.ySize = c.ySize;
    EXPECT_EQ(FontReader::rowLength(header), c.rowLength) << c.bytesPerChar << " / " << c.ySize;
  }
  EXPECT_EQ(FontReader::zeroRow(3), (Row{0, 0, 0}));
  EXPECT_TRUE(FontReader::zeroRow(0).empty());
}

TEST(FontReaderTest, RowLengthOfYSizeZeroIsADivisionByZero) {
  FontHeader header;
  header.bytesPerChar = 8;
  try {
    FontReader::rowLength(header);
    FAIL() << "no failure raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kDivisionByZero);
  }
}

TEST(FontReaderTest, RowsFollowTheHeaderAndZeroFillPastTheEnd) {
  MemoryFileSystem fs;
  fs.addFile("F.fnt", bytesOf({9, 0, 1, 65, 2, 2, 2, 0xC0, 0x80, 0x11, 0x22, 0x33}));
  FontReader reader(fs, fs.openFont("F.fnt").handle);
  reader.readHeader();
  Row row(2);
  reader.readRow(row);
  EXPECT_EQ(row, (Row{0xC0, 0x80}));
  Row none;
  reader.readRow(none);  // a row length of 0 reads nothing
  reader.readRow(row);
  EXPECT_EQ(row, (Row{0x11, 0x22}));
  reader.readRow(row);  // one byte left: the rest of the row is zero
  EXPECT_EQ(row, (Row{0x33, 0x00}));
  row = {0xAA, 0xAA};
  reader.readRow(row);
  EXPECT_EQ(row, (Row{0x00, 0x00}));
}

TEST(FontReaderTest, GlyphsDriftWhenBytesPerCharacterDisagrees) {
  // 9 bytes per character over 8 rows: row length 1, so each glyph takes 8
  // bytes and the second glyph starts at offset 15, not 16.
  std::string file = bytesOf({0, 0, 2, 0, 8, 8, 9});
  for (int offset = 7; offset < 25; ++offset) file += static_cast<char>(offset);
  MemoryFileSystem fs;
  fs.addFile("F.fnt", file);
  FontReader reader(fs, fs.openFont("F.fnt").handle);
  const FontHeader header = reader.readHeader();
  Row row(static_cast<std::size_t>(FontReader::rowLength(header)));
  ASSERT_EQ(row.size(), 1u);
  for (int i = 0; i < 8; ++i) reader.readRow(row);
  reader.readRow(row);
  EXPECT_EQ(row[0], 15);
}

TEST(FontReaderTest, ReadsAcrossBlocksAndShortReads) {
  // Rows of 255 bytes over a file much longer than one read-ahead block,
  // from a file system that never hands over more than three bytes.
  std::string file = bytesOf({0, 0, 0, 0, 255, 40, 255});
  for (int i = 0; i < 9000; ++i) file += static_cast<char>((i * 7 + i / 256) & 0xFF);
  TrickleFileSystem fs;
  fs.addFile("F.fnt", file);
  FontReader reader(fs, fs.openFont("F.fnt").handle);
  reader.readHeader();
  std::string got;
  Row row(255);
  for (int i = 0; i < 40; ++i) {
    reader.readRow(row);
    got.append(row.begin(), row.end());
  }
  std::string want = file.substr(7);
  want.resize(40 * 255, '\0');
  EXPECT_EQ(got, want);
}

TEST(FontReaderTest, RefusedReadRaisesTheFileSystemsFailure) {
  MemoryFileSystem fs;
  fs.addFile("F.fnt", bytesOf({9, 0, 1, 65, 2, 2, 2}));
  const FileHandle font = fs.openFont("F.fnt").handle;
  fs.refuseRead("F.fnt", FailureCode::kPermissionDenied);
  FontReader reader(fs, font);
  try {
    reader.readHeader();
    FAIL() << "no failure raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kPermissionDenied);
    EXPECT_EQ(failure.where(), location::kReadFont);
  }
}

}  // namespace
}  // namespace glyphray
