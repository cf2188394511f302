/*
 * Runs ConsoleReport through a real TextChannel into a fake console and compares the text that
 * arrives there. The parameterised cases pin the number fields of the two report lines. The last
 * two tests send the same overlong name to a redirected device and to a screen, because the line
 * breaks differ between them.
 */
#include "convert/console_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "output/text_channel.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

// The blank before the line end is part of the expected title.
TEST(ConsoleReportTest, TitleLine) {
  FakeConsole device;
  TextChannel console(device);
  ConsoleReport(console).writeTitle();
  EXPECT_EQ(device.text(), "GLYPHRAY v 1.00 \r\n");
}

// One header and the two lines it must produce. The header's values are, in order, file size,
// number of characters, first character code, X-size, Y-size and bytes per character, as the case
// "BIG" shows with 10000, 3, 65, 16, 12 and 24.
struct ReportCase {
  const char* name;
  std::string baseName;
  std::string extension;
  FontHeader header;
  std::string first;
  std::string second;
  // GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class ReportLinesTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportLinesTest, TwoLines) {
  const ReportCase& c = GetParam();
  FakeConsole device;
  TextChannel console(device);
  ConsoleReport(console).writeReport(c.baseName, c.extension, c.header);
  EXPECT_EQ(device.text(), crlfLines({c.first, c.second}));
}

// Sizes are padded to the five columns of "2,055"; 10,000 needs six, so it is printed in full
// behind a '%' and pushes the rest of the line right. The size is shown as the header gives it,
// not worked out: "BIG" claims 10000 bytes for 3 characters of 24.
INSTANTIATE_TEST_SUITE_P(
    Headers, ReportLinesTest,
    ::testing::Values(ReportCase{"Roman",
                                 "ROMAN",
                                 ".fnt",
                                 {2055, 256, 0, 8, 8, 8},
                                 "'ROMAN.fnt' is 2,055 bytes long, 256 characters, starting  @   0",
                                 "                     X-size=  8 , Y-size=  8 ,   8 bytes/char"},
                      ReportCase{"SizeTooWideForItsField",
                                 "BIG",
                                 ".FON",
                                 {10000, 3, 65, 16, 12, 24},
                                 "'BIG.FON' is %10,000 bytes long,   3 characters, starting  @  65",
                                 "                     X-size= 16 , Y-size= 12 ,  24 bytes/char"},
                      ReportCase{"CreatedEmpty",
                                 "NEW",
                                 ".fnt",
                                 {0, 256, 0, 0, 0, 0},
                                 "'NEW.fnt' is     0 bytes long, 256 characters, starting  @   0",
                                 "                     X-size=  0 , Y-size=  0 ,   0 bytes/char"},
                      ReportCase{"LargestValues",
                                 "",
                                 ".",
                                 {65535, 255, 255, 255, 255, 255},
                                 "'.' is %65,535 bytes long, 255 characters, starting  @ 255",
                                 "                     X-size=255 , Y-size=255 , 255 bytes/char"}),
    [](const ::testing::TestParamInfo<ReportCase>& param) {
      // The outer `param` is GoogleTest's info object, the inner one the ReportCase. The names
      // become part of the test names, so they must be unique and hold no blanks or punctuation.
      return std::string(param.param.name);
    });

TEST(ConsoleReportTest, LongNameMovesToNewLinesWhenRedirected) {
  // The name's items go through the fit rule: "'" alone, then the 100
  // characters, then the extension beyond the 80 columns moves on again.
  FakeConsole device(/*screen=*/false);
  TextChannel console(device);
  const std::string base(100, 'N');
  ConsoleReport(console).writeReport(base, ".fnt", FontHeader{9, 1, 65, 2, 2, 2});
  EXPECT_EQ(splitCrlfLines(device.text()),
            (std::vector<std::string>{
                "'", base, ".fnt' is     9 bytes long,   1 characters, starting  @  65",
                "                     X-size=  2 , Y-size=  2 ,   2 bytes/char"}));
}

// The row change inside the name is the screen's own and puts no line break into the device's
// text. After the 20 columns on the second row, the remaining 58 characters of the first report
// line end at column 78, within the 80, so nothing moves on.
TEST(ConsoleReportTest, LongNameOnTheScreenWrapsWithoutASecondBreak) {
  // On the screen the name fills a row and 20 columns of the next; the
  // extension fits there.
  FakeConsole device(/*screen=*/true);
  TextChannel console(device);
  const std::string base(100, 'N');
  ConsoleReport(console).writeReport(base, ".fnt", FontHeader{9, 1, 65, 2, 2, 2});
  EXPECT_EQ(splitCrlfLines(device.text()),
            (std::vector<std::string>{
                "'", base + ".fnt' is     9 bytes long,   1 characters, starting  @  65",
                "                     X-size=  2 , Y-size=  2 ,   2 bytes/char"}));
}

}  // namespace
}  // namespace glyphray
