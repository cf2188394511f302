// What a font's header claims: the format by its magic, and a file shorter
// than its header says. Hand-made headers for each rule, and every real
// font of the Debian packages found whole.
#include "font_import/font_header.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include "font_import/font_test_support.h"

namespace glyphray {
namespace {

// The low `bytes` bytes of the value, highest first: be(1, 2) gives 00 01. At most 4 bytes, as a
// shift by 32 or more is undefined for a 32-bit value.
std::string be(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFFu);
  return text;
}

// An sfnt offset table with one table record: tag, offset and length.
std::string sfnt(const std::string& magic, std::uint32_t offset, std::uint32_t length,
                 std::size_t fileSize) {
  // The offset table takes 4 + 2 + 6 = 12 bytes and the record 16, so the first byte free for a
  // table is 28, the offset most cases use.
  std::string bytes =
      magic + be(1, 2) + std::string(6, '\0') + "glyf" + be(0, 4) + be(offset, 4) + be(length, 4);
  // Pads but never cuts: a `fileSize` below 28 still leaves the whole header. Cases that need a
  // cut header take a substr of the result.
  bytes.resize(std::max(bytes.size(), fileSize), '\0');
  return bytes;
}

// A PCF table of contents: per table (size, offset).
std::string pcf(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tables,
                std::size_t fileSize) {
  // The magic is split in two literals because a hex escape runs on through every hex digit, and
  // would swallow the "f" and "c".
  std::string bytes =
      "\x01"
      "fcp";
  font_test::putLe32(bytes, static_cast<std::uint32_t>(tables.size()));
  for (auto [size, offset] : tables) {
    // Each entry is four 32-bit numbers, 16 bytes, after 8 bytes of magic and count. One table
    // thus makes a contents of 24 bytes and two make 40, where the first table of those cases
    // starts.
    font_test::putLe32(bytes, 1);
    font_test::putLe32(bytes, 0);
    font_test::putLe32(bytes, size);
    font_test::putLe32(bytes, offset);
  }
  bytes.resize(std::max(bytes.size(), fileSize), '\0');
  return bytes;
}

// Ends are exclusive: a table at 28 of 100 bytes fits a file of 128 and fails one of 127. In the
// collection, offsets count from the start of the file, so the inner font's table at 44 = 16 + 28
// with 41 bytes ends at 85. The last PCF table may run over, but its first byte must be there:
// starting at 50 in a file of 50, it is reported as running to byte 51.
TEST(FontHeaderTest, EachFormatsHeaderTellsHowLongTheFileMustBe) {
  const struct {
    std::string bytes;
    std::optional<std::string> format;
    std::optional<std::string> problem;
    bool slack = false;  // claims past the end within the slack allowed
  } cases[] = {
      {sfnt(std::string("\0\1\0\0", 4), 28, 100, 128), "TrueType", std::nullopt},
      {sfnt(std::string("\0\1\0\0", 4), 28, 100, 127), "TrueType",
       "its 'glyf' table runs to byte 128, the file ends at byte 127"},
      {sfnt("OTTO", 28, 4, 32), "OpenType", std::nullopt},
      {sfnt("OTTO", 28, 4, 32).substr(0, 20), "OpenType",
       "its table directory runs to byte 28, the file ends at byte 20"},
      {sfnt("true", 28, 4, 20).substr(0, 8), "TrueType",
       "its offset table runs to byte 12, the file ends at byte 8"},
      {"ttcf" + be(0x10000, 4) + be(1, 4) + be(16, 4) + sfnt("OTTO", 44, 41, 40),
       "TrueType collection",
       "its font 0: its 'glyf' table runs to byte 85, the file ends at byte 56"},
      {"wOFF" + be(0, 4) + be(40, 4) + std::string(28, '\0'), "WOFF", std::nullopt},
      {"wOF2" + be(0, 4) + be(41, 4) + std::string(28, '\0'), "WOFF2",
       "its header gives 41 bytes, the file has 40"},
      // The table that starts last may claim more than the file holds.
      {pcf({{10, 40}, {100, 50}}, 60), "PCF", std::nullopt, true},
      {pcf({{100, 50}, {10, 40}}, 60), "PCF", std::nullopt, true},
      {pcf({{10, 40}, {10, 50}}, 60), "PCF", std::nullopt},
      {pcf({{11, 40}, {100, 50}}, 50), "PCF",
       "its table 0 runs to byte 51, the file ends at byte 50"},
      {pcf({{10, 40}, {100, 50}}, 50), "PCF",
       "its table 1 runs to byte 51, the file ends at byte 50"},
      {pcf({{10, 40}}, 24).substr(0, 20), "PCF",
       "its table of contents runs to byte 24, the file ends at byte 20"},
      {"STARTFONT 2.1\nCHARS 0\nENDFONT\r\n\n", "BDF", std::nullopt},
      {"STARTFONT 2.1\nCHARS 1\nSTARTCHAR A\n", "BDF", "it does not end with its ENDFONT line"},
      {std::string("\0\2", 2) + be(0x00010000, 4) + std::string(50, '\0'), "Windows FNT",
       "its header gives 256 bytes, the file has 56"},
      {"MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + "NE", "Windows FON",
       std::nullopt},
      {"MZ" + std::string(0x3A, '\0') + std::string("\x80\0\0\0", 4), "Windows FON",
       "its NE header runs to byte 130, the file ends at byte 64"},
      {std::string(100, 't'), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(claimedFormat(c.bytes), c.format) << c.bytes.size();
    EXPECT_EQ(cutShortProblem(c.bytes), c.problem) << c.bytes.size();
    // This one also answers true for an overrun that cutShortProblem lets pass, which is what
    // `slack` marks.
    EXPECT_EQ(claimsPastItsEnd(c.bytes), c.problem.has_value() || c.slack) << c.bytes.size();
  }
}

// Paths come in the order readdir gives them, without descending into subfolders. A folder that
// cannot be opened yields an empty list, not a failure.
std::vector<std::string> filesIn(const std::string& folder, const std::string& ending) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > ending.size() && name.ends_with(ending))
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  return paths;
}

// No whole font of the Debian packages is taken for a cut one.
TEST(FontHeaderTest, EveryWholeDebianFontFitsItsHeader) {
  GLYPHFONT_REQUIRE_FILE(font_test::kDejavuFonts + "/DejaVuSans.ttf");
  std::vector<std::string> fonts = filesIn(font_test::kDejavuFonts, ".ttf");
  // These fonts are optional: without the folder the list is empty and the test goes on.
  const std::vector<std::string> otb = filesIn("/usr/share/fonts/opentype/terminus", ".otb");
  fonts.insert(fonts.end(), otb.begin(), otb.end());
  const std::vector<std::string> pcfs = filesIn(font_test::kMiscFonts, ".pcf.gz");
  int checked = 0;
  for (const std::string& path : fonts) {
    const std::string bytes = *posix_test::readFile(path);
    EXPECT_TRUE(claimedFormat(bytes)) << path;
    EXPECT_EQ(cutShortProblem(bytes), std::nullopt) << path;
    ++checked;
  }
  for (const std::string& path : pcfs) {
    // The magic and the table offsets describe the unpacked font, so the .gz bytes themselves
    // would not do.
    const std::string bytes = font_test::gunzipped(path);
    EXPECT_EQ(claimedFormat(bytes), "PCF") << path;
    EXPECT_EQ(cutShortProblem(bytes), std::nullopt) << path;
    ++checked;
  }
  std::cout << checked << " fonts checked\n";
  // An empty list would pass the loop above without checking anything, so at least 11 PCF fonts
  // must have been found.
  EXPECT_GT(pcfs.size(), 10u);
}

}  // namespace
}  // namespace glyphray
