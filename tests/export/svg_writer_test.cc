#include "export/svg_writer.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <limits>

#include "base/tool_error.h"
#include "export/export_test_support.h"
#include "platform/posix_support.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

using export_test::installed;
using export_test::pythonScript;
using export_test::run;

using Ring = std::vector<Point2>;

// The rectangle from (x0, y0) to (x1, y1), counter-clockwise seen from
// above (an outer boundary), or clockwise (a hole).
Ring rectangle(double x0, double y0, double x1, double y1, bool hole = false) {
  Ring ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (hole) std::reverse(ring.begin(), ring.end());
  return ring;
}

class SvgWriterTest : public ::testing::Test {
 protected:
  // The checker's report of the drawing, and of its picture at `pixelsPerMm`
  // when that is not 0; failing the test when the checker fails.
  std::string report(int pixelsPerMm = 0, int widthMm = 0, int heightMm = 0) const {
    std::string command = pythonScript("svg_check.py") + " " + path_;
    if (pixelsPerMm != 0) {
      const std::string png = dir_ / "out.png";
      EXPECT_EQ(run("rsvg-convert -w " + std::to_string(widthMm * pixelsPerMm) + " -h " +
                    std::to_string(heightMm * pixelsPerMm) + " -o " + png + " " + path_)
                    .status,
                0);
      command += " --raster " + png;
    }
    export_test::Run checked = run(command);
    EXPECT_EQ(checked.status, 0) << checked.out;
    return checked.out;
  }

  posix_test::TempDir dir_;
  const std::string path_ = dir_ / "out.svg";
  const PartColours colours_ = {{0x12, 0xAB, 0xEF}, {0x00, 0x80, 0x40}};
};

TEST_F(SvgWriterTest, FillsTheFootprintWithThePlateBehindTheText) {
  // A plate 10 x 6 mm with a hole 2 x 4 at its right; in front of it a
  // square and a ring, an "O" with its hole, at the lower left. Rings of
  // the two parts come interleaved.
  ReplacingFile out(path_);
  SvgWriter writer(out, colours_);
  writer.ring(Part::kText, rectangle(1, 1, 3, 3));
  writer.ring(Part::kPlate, rectangle(0, 0, 10, 6));
  writer.ring(Part::kText, rectangle(4, 1, 6, 5));
  writer.ring(Part::kText, rectangle(4.5, 2, 5.5, 4, true));
  writer.ring(Part::kPlate, rectangle(7, 1, 9, 5, true));
  writer.ring(Part::kText, {{0, 0}, {1, 1}});  // encloses nothing
  writer.finish();
  out.commit();

  const std::string drawing =
      "svg 10mm 6mm 0 -6 10 6\n"
      "path plate #008040 nonzero rings 2 area 52\n"
      "path text #12ABEF nonzero rings 3 area 10\n";
  if (!installed("rsvg-convert")) {
    EXPECT_EQ(report(), drawing);
    GTEST_SKIP() << "no rsvg-convert to draw the picture";
  }
  // At 4 pixels a millimetre every edge lies on the pixel grid: whole
  // pixels only. Up is up: the text's rows are the lower ones (y from 1 to
  // 5 mm is rows 4 to 19 of 24), and the plate's hole is empty.
  EXPECT_EQ(report(4, 10, 6), drawing +
                                  "pixels #008040 672 rows 0-23 cols 0-39\n"
                                  "pixels #12ABEF 160 rows 4-19 cols 4-23\n"
                                  "pixels transparent 128\n"
                                  "pixels partial 0\n");
}

TEST_F(SvgWriterTest, WritesCoordinatesAsExactDecimals) {
  const struct {
    std::vector<Ring> text;
    std::vector<Ring> plate;
    std::string facts;   // the checker's
    std::string inPath;  // a piece of the file that must be there
  } kCases[] = {
      {{rectangle(0.1, 0.0000001, 0.3, 123456.5)},
       {},
       "svg 0.19999999999999998mm 123456.4999999mm 0.1 -123456.5 0.19999999999999998 "
       "123456.4999999\n"
       "path text #12ABEF nonzero rings 1 area 24691.3\n",
       "M 0.1 -0.0000001 L 0.3 -0.0000001 0.3 -123456.5 0.1 -123456.5 Z"},
      // A plate alone, below the origin.
      {{},
       {rectangle(-20, -10, -5, -2.5)},
       "svg 15mm 7.5mm -20 2.5 15 7.5\n"
       "path plate #008040 nonzero rings 1 area 112.5\n",
       "M -20 10 L -5 10 -5 2.5 -20 2.5 Z"},
      // Nothing at all.
      {{}, {}, "svg 0mm 0mm 0 0 0 0\n", "viewBox=\"0 0 0 0\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.facts);
    ReplacingFile out(path_);
    SvgWriter writer(out, colours_);
    for (const Ring& ring : c.text) writer.ring(Part::kText, ring);
    for (const Ring& ring : c.plate) writer.ring(Part::kPlate, ring);
    writer.finish();
    out.commit();
    EXPECT_EQ(report(), c.facts);
    const std::string file = posix_test::readFile(path_).value_or("");
    EXPECT_NE(file.find(c.inPath), std::string::npos) << file;
  }
}

TEST_F(SvgWriterTest, DestinationChangesOnlyWhenFinished) {
  posix_test::writeFile(path_, "old");
  {
    ReplacingFile out(path_);
    SvgWriter writer(out, colours_);
    writer.ring(Part::kText, rectangle(0, 0, 1, 1));
    try {
      writer.ring(Part::kText, {{0, 0}, {1, std::numeric_limits<double>::infinity()}, {1, 1}});
      ADD_FAILURE() << "an infinite coordinate taken";
    } catch (const ToolError& error) {
      EXPECT_EQ(error.what(), path_ + ": a ring has a coordinate that is not a finite number");
    }
  }
  EXPECT_EQ(posix_test::readFile(path_), "old");
  EXPECT_EQ(posix_test::namesIn(dir_.path()), std::vector<std::string>{"out.svg"});

  // A disk that refuses the bytes fails the drawing and leaves the old one.
  try {
    ReplacingFile out(path_);
    SvgWriter writer(out, colours_);
    posix_test::FileSizeLimit limit(100000);
    for (int i = 0; i < 10000; ++i) writer.ring(Part::kText, rectangle(i, 0, i + 0.5, 1));
    writer.finish();
    out.commit();
    ADD_FAILURE() << "written past the limit";
  } catch (const ToolError& error) {
    EXPECT_EQ(error.what(), path_ + ": file too large (ulimit -f)");
  }
  EXPECT_EQ(posix_test::readFile(path_), "old");
  EXPECT_EQ(posix_test::namesIn(dir_.path()), std::vector<std::string>{"out.svg"});
}

TEST_F(SvgWriterTest, HeldMemoryDoesNotGrowWithTheText) {
  if (posix_test::kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps no count";
  ReplacingFile out(path_);
  SvgWriter writer(out, colours_);
  auto addRings = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      writer.ring(Part::kText, rectangle(i, 0, i + 0.5, 1));
      writer.ring(Part::kPlate, rectangle(i, -1, i + 1, 0));
    }
  };
  addRings(0, 10);
  const auto before = static_cast<long>(mallinfo2().uordblks);
  addRings(10, 20000);
  EXPECT_LT(static_cast<long>(mallinfo2().uordblks) - before, 4096);
}

}  // namespace
}  // namespace glyphray
