/*
 * Builds meshes from text models with buildSolidText and buildGlyphSolid and holds them against
 * figures worked out from the lit pixels alone. In the main tests a font becomes a GlyphTable,
 * then a TextModel, and the builder sends its pieces to a CollectingSink. The triangles gathered
 * there go through checkEdges, volumeOf and boxOf, while expectedFor derives volume, box, parts
 * and genus by its own route, so that a mistake in the builder does not repeat itself in the
 * expectation. Some meshes are also written as STL and given to admesh and PrusaSlicer. A test
 * whose font file is missing is skipped, not failed.
 */
#include "solid/solid_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "export/stl_writer.h"
#include "platform/replacing_file.h"
#include "solid/solid_test_support.h"

namespace glyphray {
namespace {

using namespace solid_test;

const std::string kConsole = "/usr/share/consolefonts/";
const std::string kMisc = "/usr/share/fonts/X11/misc/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Holes of the lit pixels seen as a flat region: the 4-connected groups of
// unlit pixels that do not reach the outside.
long pixelHoles(const std::set<std::array<long, 2>>& lit) {
  // The bounds start inside out so that the first pixel replaces them. With no lit pixel they stay
  // that way, the loops below do not run and the answer is 0.
  long x0 = 1L << 40, y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [x, y] : lit) {
    // The box takes in a border one pixel wide round the text, which holds no lit pixel, so unlit
    // pixels open to the outside have a way to its edge. A lone pixel at (0, 0) gives -1..1 both
    // ways: eight unlit pixels in one group that touches the edge, hence no hole.
    x0 = std::min(x0, x - 1), y0 = std::min(y0, y - 1);
    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
  }
  std::set<std::array<long, 2>> seen;
  long holes = 0;
  for (long y = y0; y <= y1; ++y) {
    for (long x = x0; x <= x1; ++x) {
      if (lit.count({x, y}) || seen.count({x, y})) continue;
      bool outside = false;
      std::vector<std::array<long, 2>> stack{{x, y}};
      seen.insert({x, y});
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        // The fill goes on after it has met the edge: the rest of the group must still be marked
        // as seen, or the scan would start on it again and could count it as a hole.
        if (cx == x0 || cx == x1 || cy == y0 || cy == y1) outside = true;
        // Steps go only sideways and up or down, because lit pixels that touch at a corner are
        // joined in the solid and close the gap between them. The middle of a diamond of four
        // pixels is therefore a hole. pixelGroups makes the matching choice and joins lit pixels
        // across corners.
        for (auto [dx, dy] : {std::array<long, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          std::array<long, 2> n{cx + dx, cy + dy};
          if (n[0] < x0 || n[0] > x1 || n[1] < y0 || n[1] > y1) continue;
          // Marking a pixel when it is pushed, not when it is popped, puts it on the stack once at
          // most.
          if (lit.count(n) || !seen.insert(n).second) continue;
          stack.push_back(n);
        }
      }
      if (!outside) ++holes;
    }
  }
  return holes;
}

// What the options should give for the text, worked out from its pixels.
struct Expected {
  // Cubic millimetres, since the pixel size and the options are in millimetres.
  double volume = 0;
  Point3 size{};  // the bounding box, from the origin
  long parts = 0;
  // The sum over the parts, not the genus of each.
  long genus = 0;
};

// Needs at least one lit pixel, since the bounds would otherwise stay inside out and give a huge
// negative width. It doesn't check the options: they must be ones the builder accepts.
Expected expectedFor(const TextModel& model, const SolidOptions& o) {
  const auto lit = litPixels(model);
  long x0 = 1L << 40, y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [x, y] : lit) {
    // The upper bounds are the far edges of the pixels, hence the + 1: a lone pixel is 1 wide, not
    // 0.
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
  }
  const double px = model.pixelMm;
  // A depth of 0 stands for one pixel.
  const double depth = o.depthMm > 0 ? o.depthMm : px;
  // Each post adds the two eighth-pixel squares it puts into unlit pixels.
  const double letters =
      (static_cast<double>(lit.size()) + static_cast<double>(diagonalContacts(lit)) * 2.0 / 64) *
      px * px * depth;
  double width = static_cast<double>(x1 - x0) * px, height = static_cast<double>(y1 - y0) * px;
  Expected e;
  if (o.plateMm == 0) {
    // Example: two copies of a chain of four diagonal pixels, 2 mm each and one pixel deep, have 8
    // pixels and 6 contacts, so (8 + 12/64) * 4 * 2 = 65.5 cubic millimetres.
    e.volume = letters;
    e.size = {width, height, depth};
    e.parts = pixelGroups(lit);
    // Without a plate a hole in the letters goes right through, and each one adds 1 to the genus.
    e.genus = pixelHoles(lit);
  } else {
    width += 2 * o.marginMm, height += 2 * o.marginMm;
    double area = width * height;
    if (o.holeMm > 0) {
      // The hole is a polygon of kHoleSegments corners, not a circle, so its area is n/2 * r * r *
      // sin(2 pi / n); the circle's area would miss the 1e-9 tolerance of the tests. A 3 mm hole
      // with a 2 mm margin gives a tab of 7 mm, which adds 49 square millimetres less that polygon
      // and makes the plate 7 mm wider.
      const double tab = o.holeMm + 2 * o.marginMm;  // square, no taller than the plate here
      const double r = o.holeMm / 2;
      area += tab * tab - 0.5 * kHoleSegments * r * r * std::sin(2 * M_PI / kHoleSegments);
      width += tab;
    }
    e.volume = area * o.plateMm + (o.engrave ? -letters : letters);
    // Raised letters stand on the plate and add their depth to its thickness; engraved ones are
    // cut into it and leave the height as it was.
    e.size = {width, height, o.plateMm + (o.engrave ? 0 : depth)};
    // The plate joins the letters into one part and closes their holes from below, so only the
    // hole in the tab goes through.
    e.parts = 1;
    e.genus = o.holeMm > 0 ? 1 : 0;
  }
  // Standing the text up swaps height and depth. Volume, parts and genus do not change with the
  // turn.
  if (o.upright) e.size = {e.size[0], e.size[2], e.size[1]};
  return e;
}

// The mesh as a binary STL file, written by the STL writer.
std::string writeStl(const TextModel& model, const SolidOptions& options, const std::string& name) {
  // The process id keeps test processes that run side by side from writing the same file. The
  // caller removes the file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("glyphray-solid-" + std::to_string(::getpid()) + "-" + name + ".stl"))
                               .string();
  ReplacingFile file(path);
  StlWriter writer(file);
  buildSolidText(model, options, writer);
  // finish() comes before commit(), so that whatever the writer still puts out at its end is in
  // the file by then.
  writer.finish();
  file.commit();
  return path;
}

// admesh finds nothing to repair and the parts expected; PrusaSlicer calls
// the mesh a manifold of those parts.
void checkWithTools(const std::string& stl, long parts, double volume) {
  // A missing admesh fails the test, whereas a missing PrusaSlicer further down only prints a note
  // and ends the check.
  if (!haveTool("/usr/bin/admesh")) {
    ADD_FAILURE() << "admesh is missing (Debian package admesh)";
  } else {
    Command admesh = run("/usr/bin/admesh " + stl);
    EXPECT_EQ(admesh.status, 0) << admesh.output;
    for (const char* repair : {"Edges fixed", "Facets removed", "Facets added", "Facets reversed",
                               "Backwards edges", "Degenerate facets"}) {
      std::optional<double> value = reported(admesh.output, repair);
      // A label that is not in the report must stop here, before the empty optional is read.
      // ASSERT_TRUE leaves only this function: PrusaSlicer is then not asked, and the calling test
      // goes on.
      ASSERT_TRUE(value) << repair << " not in\n" << admesh.output;
      EXPECT_EQ(*value, 0) << repair;
    }
    // An empty optional is unequal to any number, so a report without this line fails too.
    EXPECT_EQ(reported(admesh.output, "Number of parts"), parts);
    // Binary STL keeps coordinates as 32-bit floats, hence a far wider tolerance than for the mesh
    // in memory. A missing volume reads as 0 and fails.
    EXPECT_NEAR(reported(admesh.output, "Volume").value_or(0), volume, 1e-4 * volume);
  }
  // PrusaSlicer 2.5 needs no display for --info; it writes a trace line
  // and the report (key = value lines) to standard output.
  const char* prusa = "/usr/bin/prusa-slicer";
  if (!haveTool(prusa)) {
    // Printed by hand in the style of GoogleTest: GTEST_SKIP would mark the whole test as skipped
    // although its other checks have run.
    std::cout << "[ SKIPPED  ] PrusaSlicer check: " << prusa << " missing\n";
    return;
  }
  Command info = run(std::string(prusa) + " --info " + stl);
  EXPECT_EQ(info.status, 0) << info.output;
  // Looked up as text because reported() reads only numbers and would turn "yes" into 0.
  EXPECT_NE(info.output.find("manifold = yes"), std::string::npos) << info.output;
  EXPECT_EQ(reported(info.output, "number_of_parts"), parts) << info.output;
}

struct FontCase {
  const char* file;
  // Handed to the font importer. Only the TrueType font in the list below sets it.
  std::optional<unsigned> size;
  bool withTools;  // also through admesh and PrusaSlicer
};

class EveryGlyphTest : public testing::TestWithParam<FontCase> {};

// Every printable ASCII glyph, on two lines set one under the other so that
// glyphs touch within and across lines, in each way of building.
TEST_P(EveryGlyphTest, IsAClosedSolidOfItsPixels) {
  const FontCase& font = GetParam();
  std::optional<GlyphTable> table = fontTable(font.file, font.size);
  if (!table) GTEST_SKIP() << font.file << " missing";
  const std::string ascii = printableAscii();
  // The 94 characters from '!' to '~' make two lines of 47. The space is not among them.
  TextModel model = textModel(*table, ascii.substr(0, 47) + "\n" + ascii.substr(47), 0.75);

  struct Variant {
    const char* name;
    SolidOptions options;
  };
  // The flat variant leaves the depth at 0, so its letters are one pixel, 0.75 mm, deep.
  std::vector<Variant> variants = {
      {"flat", {}},
      {"upright", {.upright = true, .depthMm = 2}},
      {"plate", {.depthMm = 1, .plateMm = 1.5, .marginMm = 2, .holeMm = 3}},
      {"engraved", {.upright = true, .depthMm = 0.5, .plateMm = 2, .marginMm = 1, .engrave = true}},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    // The sink only ever adds to what it has, so each variant needs a fresh one.
    CollectingSink sink;
    buildSolidText(model, variant.options, sink);
    EdgeReport report = checkEdges(sink.triangles);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(report.degenerate, 0);
    const Expected expected = expectedFor(model, variant.options);
    EXPECT_EQ(report.parts, expected.parts);
    // Only the sum is compared: checkEdges lists the genus by its own order of parts, which says
    // nothing about which letter a part is. The 0L keeps the sum a long.
    EXPECT_EQ(std::accumulate(report.genus.begin(), report.genus.end(), 0L), expected.genus);
    // The volume is a signed sum, so a closed mesh with its triangles wound inwards comes out
    // negative and fails here, though checkEdges finds its edges consistent.
    EXPECT_NEAR(volumeOf(sink.triangles), expected.volume, 1e-9 * expected.volume);
    const Box3 box = boxOf(sink.triangles);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.low[i], 0, 0.01) << "axis " << i;
      EXPECT_NEAR(box.high[i], expected.size[i], 0.01) << "axis " << i;
    }
    if (font.withTools) {
      // The text is built a second time, straight into the STL writer.
      const std::string stl = writeStl(model, variant.options, variant.name);
      checkWithTools(stl, expected.parts, expected.volume);
      std::filesystem::remove(stl);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleAndX11Fonts, EveryGlyphTest,
    testing::Values(FontCase{"/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz", {}, true},
                    FontCase{"/usr/share/consolefonts/Lat15-Fixed13.psf.gz", {}, false},
                    FontCase{"/usr/share/consolefonts/Lat2-VGA8.psf.gz", {}, false},
                    FontCase{"/usr/share/consolefonts/Lat38-VGA14.psf.gz", {}, false},
                    FontCase{"/usr/share/consolefonts/Lat15-TerminusBold28x14.psf.gz", {}, false},
                    FontCase{"/usr/share/fonts/X11/misc/4x6.pcf.gz", {}, true},
                    FontCase{"/usr/share/fonts/X11/misc/5x7.pcf.gz", {}, false},
                    FontCase{"/usr/share/fonts/X11/misc/6x13B.pcf.gz", {}, false},
                    FontCase{"/usr/share/fonts/X11/misc/9x15B.pcf.gz", {}, false},
                    FontCase{"/usr/share/fonts/X11/misc/10x20.pcf.gz", {}, false},
                    FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 48, true}),
    [](const testing::TestParamInfo<FontCase>& param) {
      // GoogleTest wants names of letters, digits and underscores that differ within the suite.
      // The name is cut at the first dot, so Lat15-Fixed13.psf.gz becomes Lat15_Fixed13; two files
      // alike up to that dot would clash.
      std::string name = std::filesystem::path(param.param.file).filename().string();
      name = name.substr(0, name.find('.'));
      for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Faces are whole flat regions: far fewer triangles than a pair per pixel
// face.
TEST(SolidBuilderTest, MergedFacesMeetTheTriangleGoals) {
  struct Goal {
    std::string font;
    std::optional<unsigned> size;
    std::string text;
    double most;  // triangles against a pair per exposed pixel face
  };
  const Goal goals[] = {
      {kConsole + "Lat15-TerminusBold16.psf.gz", {}, "Hello", 0.30},
      {kConsole + "Lat15-TerminusBold16.psf.gz", {}, printableAscii(), 0.40},
      {kDejaVu, 48, "Hello World", 0.20},
  };
  for (const Goal& goal : goals) {
    SCOPED_TRACE(goal.font + " " + goal.text);
    std::optional<GlyphTable> table = fontTable(goal.font, goal.size);
    // This leaves the whole test, so goals after a missing font are not tried either.
    if (!table) GTEST_SKIP() << goal.font << " missing";
    TextModel model = textModel(*table, goal.text);
    CollectingSink sink;
    buildSolidText(model, {}, sink);
    // The measure is the plain way of building, two triangles per exposed face of a pixel cube: a
    // lone pixel has 6 faces and counts 12.
    const double ratio = static_cast<double>(sink.triangles.size()) /
                         static_cast<double>(pixelFaceTriangles(litPixels(model)));
    std::cout << goal.text.substr(0, 12) << ": " << sink.triangles.size() << " triangles, " << ratio
              << " of a pair per pixel face\n";
    EXPECT_LE(ratio, goal.most);
  }
}

// Handmade glyphs whose faults would show: corners touching in a chain and
// a ring, a hole holding an island, a lone pixel.
TEST(SolidBuilderTest, CornerContactsHolesAndIslands) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // '#' lit, top row first
  };
  // The rows of a case must be equally long, as the width is taken from the first. The island case
  // has two groups and one hole per copy, so its two copies give 4 parts and a total genus of 2
  // without a plate.
  const Case cases[] = {
      {"diagonal chain", {"#...", ".#..", "..#.", "...#"}},
      {"both diagonals", {"#.#", ".#.", "#.#"}},
      {"diamond ring", {".#.", "#.#", ".#."}},
      {"island in a hole", {"#####", "#...#", "#.#.#", "#...#", "#####"}},
      {"checker", {"#.#.", ".#.#", "#.#.", ".#.#"}},
      {"lone pixel", {"#"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextModel model;
    model.pixelMm = 2;
    GlyphPixels glyph;
    glyph.height = static_cast<int>(c.rows.size());
    glyph.width = static_cast<int>(c.rows[0].size());
    // The top is set to the height so that the bottom row lies at y = 0.
    glyph.top = glyph.height;
    for (const std::string& row : c.rows) {
      for (char p : row) glyph.lit.push_back(p == '#');
    }
    model.glyphs.push_back(glyph);
    // Two copies a pixel apart: separate groups sharing one plate.
    model.placements.push_back({0, 0, 0, U'a', 0});
    // The extra pixel leaves an unlit column between the copies, so they do not touch even at a
    // corner. A glyph 4 wide fills columns 0 to 3 and its copy 5 to 8.
    model.placements.push_back({0, glyph.width + 1, 0, U'a', 0});
    // The 2 mm hole is the largest that expectedFor can handle for the lone pixel: tab and plate
    // are then both 2 mm plus two margins high. The engraved options need a depth of their own,
    // because the default of one pixel, 2 mm, would go through the 1 mm plate.
    for (const SolidOptions& options :
         {SolidOptions{}, SolidOptions{.plateMm = 1, .holeMm = 2},
          SolidOptions{.depthMm = 0.5, .plateMm = 1, .engrave = true}}) {
      CollectingSink sink;
      buildSolidText(model, options, sink);
      EdgeReport report = checkEdges(sink.triangles);
      for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
      const Expected expected = expectedFor(model, options);
      EXPECT_EQ(report.parts, expected.parts);
      EXPECT_EQ(std::accumulate(report.genus.begin(), report.genus.end(), 0L), expected.genus);
      EXPECT_NEAR(volumeOf(sink.triangles), expected.volume, 1e-9 * expected.volume);
      if (options.plateMm > 0) {
        // The count is 2 for the island case as well: the island lies within the columns of its
        // ring and gets no strip of its own. The tab with the hole adds no piece either.
        EXPECT_EQ(sink.pieces[Part::kPlate], 2) << "a strip per group";
      }
    }
  }
}

// Lines apart from each other cut each strip of plate into bands, whose
// ends differ from strip to strip: the sides between strips must have the
// corners of both.
TEST(SolidBuilderTest, LinesApartMakeBandsThatStillJoin) {
  std::optional<GlyphTable> table = fontTable(kConsole + "Lat15-TerminusBold16.psf.gz");
  if (!table) GTEST_SKIP() << "Terminus missing";
  // Blank lines leave empty rows between the letters, and lines of different length put different
  // letters above each other in each column.
  TextModel model = textModel(*table, "Hi there\n\nyo\n\n  AB  x\n\n\nW", 0.5);
  struct Variant {
    const char* name;
    SolidOptions options;
  };
  const Variant variants[] = {
      {"letters only", {}},
      {"plate", {.plateMm = 1}},
      {"plate and hole", {.plateMm = 1, .marginMm = 1.5, .holeMm = 3}},
      {"engraved upright", {.upright = true, .depthMm = 0.25, .plateMm = 1, .engrave = true}},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    CollectingSink sink;
    buildSolidText(model, variant.options, sink);
    EdgeReport report = checkEdges(sink.triangles);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(report.degenerate, 0);
    const Expected expected = expectedFor(model, variant.options);
    EXPECT_EQ(report.parts, expected.parts);
    EXPECT_EQ(std::accumulate(report.genus.begin(), report.genus.end(), 0L), expected.genus);
    EXPECT_NEAR(volumeOf(sink.triangles), expected.volume, 1e-9 * expected.volume);
    // The 8 below is the length of the longest line, "Hi there".
    if (variant.options.plateMm > 0) {
      // More pieces of plate than strips: the bands.
      EXPECT_GT(sink.pieces[Part::kPlate], 8);
      const std::string stl = writeStl(model, variant.options, "bands");
      checkWithTools(stl, 1, expected.volume);
      std::filesystem::remove(stl);
    }
  }
}

// Triangles as sets of corners, each rounded to a nanometre.
std::multiset<std::set<std::array<long long, 3>>> cornerSets(const std::vector<Triangle>& triangles,
                                                             const Point3& shift) {
  // The inner set forgets the order of the corners, so winding is not compared; the multiset
  // forgets the order of the triangles but still counts duplicates. Rounding after the shift evens
  // out differences in the last bits: 0.75 mm becomes 750000.
  std::multiset<std::set<std::array<long long, 3>>> out;
  for (const Triangle& t : triangles) {
    std::set<std::array<long long, 3>> corners;
    for (const Point3& p : t) {
      corners.insert({std::llround((p[0] + shift[0]) * 1e6), std::llround((p[1] + shift[1]) * 1e6),
                      std::llround((p[2] + shift[2]) * 1e6)});
    }
    out.insert(corners);
  }
  return out;
}

// Hands on the pieces of one part only.
class OnePart : public MeshSink {
 public:
  OnePart(MeshSink& to, Part part) : to_(to), part_(part) {}
  void add(Part part, const MeshPiece& piece) override {
    if (part == part_) to_.add(part, piece);
  }

 private:
  // Held by reference, so the target must outlive the filter.
  MeshSink& to_;
  Part part_;
};

std::vector<Triangle> trianglesOf(const CollectingSink& sink, Part part) {
  std::vector<Triangle> out;
  for (std::size_t i = 0; i < sink.triangles.size(); ++i) {
    // Relies on CollectingSink adding one entry to parts for each triangle, which keeps the two
    // vectors in step.
    if (sink.parts[i] == part) out.push_back(sink.triangles[i]);
  }
  return out;
}

// With separateParts the text and the plate are each a closed solid of its
// own (for 3MF, where each is an object), filling between them what the one
// solid fills, in the same place.
TEST(SolidBuilderTest, SeparatePartsAreEachClosed) {
  const std::string ascii = printableAscii();
  const std::string twoLines = ascii.substr(0, 47) + "\n" + ascii.substr(47);
  const std::string bands = "Hi there\n\nyo\n\n  AB  x\n\n\nW";
  struct Case {
    const char* name;
    std::string font;
    std::string text;
    SolidOptions options;  // separateParts is set by the test
    bool withTools;
  };
  const Case cases[] = {
      {"raised, hole",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       twoLines,
       {.depthMm = 1, .plateMm = 1.5, .marginMm = 2, .holeMm = 3},
       true},
      {"raised upright",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       twoLines,
       {.upright = true, .depthMm = 2, .plateMm = 1},
       false},
      {"engraved, hole",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       twoLines,
       {.depthMm = 0.5, .plateMm = 2, .marginMm = 1, .holeMm = 3, .engrave = true},
       true},
      {"engraved upright",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       twoLines,
       {.upright = true, .depthMm = 0.5, .plateMm = 2, .marginMm = 1, .engrave = true},
       false},
      {"raised, small font", kMisc + "4x6.pcf.gz", twoLines, {.plateMm = 1, .holeMm = 2}, false},
      {"raised bands",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       bands,
       {.plateMm = 1, .marginMm = 1.5, .holeMm = 3},
       false},
      {"engraved bands",
       kConsole + "Lat15-TerminusBold16.psf.gz",
       bands,
       {.depthMm = 0.25, .plateMm = 1, .engrave = true},
       false},
      {"no plate", kConsole + "Lat15-TerminusBold16.psf.gz", twoLines, {.depthMm = 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<GlyphTable> table = fontTable(c.font);
    if (!table) GTEST_SKIP() << c.font << " missing";
    TextModel model = textModel(*table, c.text, 0.75);
    // The two sets of options differ in separateParts alone, so a difference between the meshes
    // comes from that.
    SolidOptions joined = c.options, apart = c.options;
    joined.separateParts = false;
    apart.separateParts = true;
    CollectingSink one, two;
    buildSolidText(model, joined, one);
    buildSolidText(model, apart, two);
    // Without a plate there is nothing to separate, and the same triangles must come out, in
    // whatever order.
    if (c.options.plateMm == 0) {
      EXPECT_EQ(cornerSets(two.triangles, {0, 0, 0}), cornerSets(one.triangles, {0, 0, 0}));
      continue;
    }

    const auto lit = litPixels(model);
    // Options with a depth and nothing else give the letters as a solid of their own. For engraved
    // text this is the volume that fills the cuts. depthOf settles a depth left at 0 first.
    const double letters =
        expectedFor(model, {.depthMm = depthOf(c.options, model.pixelMm)}).volume;
    const Expected whole = expectedFor(model, joined);
    struct Goal {
      Part part;
      const char* name;
      double volume;
      long parts;
      long genus;
    };
    // An engraved plate with its cuts is already the whole solid, so nothing is taken off. A
    // raised one is the whole less the letters, which leaves the bare slab.
    const Goal goals[] = {
        {Part::kText, "text", letters, pixelGroups(lit), pixelHoles(lit)},
        {Part::kPlate, "plate", c.options.engrave ? whole.volume : whole.volume - letters, 1,
         c.options.holeMm > 0 ? 1 : 0},
    };
    // Grows to the box round both parts, checked after the loop against that of the one solid.
    Box3 both;
    for (const Goal& goal : goals) {
      SCOPED_TRACE(goal.name);
      const std::vector<Triangle> triangles = trianglesOf(two, goal.part);
      EdgeReport report = checkEdges(triangles);
      for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
      EXPECT_EQ(report.degenerate, 0);
      EXPECT_EQ(report.parts, goal.parts);
      EXPECT_EQ(std::accumulate(report.genus.begin(), report.genus.end(), 0L), goal.genus);
      EXPECT_NEAR(volumeOf(triangles), goal.volume, 1e-9 * goal.volume);
      // Where the part lies in the one solid: raised letters from the
      // plate's top up, an engraved text's cuts from their floor to the top.
      const Box3 box = boxOf(triangles), same = boxOf(trianglesOf(one, goal.part));
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.low[i], same.low[i], 1e-9) << "axis " << i;
        EXPECT_NEAR(box.high[i], same.high[i], 1e-9) << "axis " << i;
        both.low[i] = std::min(both.low[i], box.low[i]);
        both.high[i] = std::max(both.high[i], box.high[i]);
      }
      if (c.withTools) {
        const std::string stl =
            (std::filesystem::temp_directory_path() /
             ("glyphray-solid-" + std::to_string(::getpid()) + "-" + goal.name + ".stl"))
                .string();
        ReplacingFile file(stl);
        StlWriter writer(file);
        // Passes on a single part, so the STL file holds one closed solid and the tools can be
        // asked for its parts and volume alone.
        OnePart filter(writer, goal.part);
        buildSolidText(model, apart, filter);
        writer.finish();
        file.commit();
        checkWithTools(stl, goal.parts, goal.volume);
        std::filesystem::remove(stl);
      }
    }
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(both.low[i], 0, 1e-6) << "axis " << i;
      EXPECT_NEAR(both.high[i], whole.size[i], 1e-6) << "axis " << i;
    }
    if (c.options.engrave) {
      // The plate cut as before: all of the one solid.
      EXPECT_EQ(cornerSets(trianglesOf(two, Part::kPlate), {0, 0, 0}),
                cornerSets(one.triangles, {0, 0, 0}));
    }
  }
}

// Pieces come as the sweep passes them, left to right, each small: a sink
// may write them at once and keep nothing.
TEST(SolidBuilderTest, PiecesComeFromLeftToRight) {
  std::optional<GlyphTable> table = fontTable(kConsole + "Lat15-TerminusBold16.psf.gz");
  if (!table) GTEST_SKIP() << "Terminus missing";
  std::string text;
  // Forty rounds make 480 characters on one line, 400 of them letters.
  for (int i = 0; i < 40; ++i) text += "Hello World ";
  TextModel model = textModel(*table, text);
  class OrderSink : public MeshSink {
   public:
    void add(Part part, const MeshPiece& piece) override {
      double low = 1e300;
      for (const Point3& p : piece.vertices) low = std::min(low, p[0]);
      // Letters of a group come before the plate under them.
      EXPECT_GE(low, part == Part::kPlate ? lastPlate : lastPlate - 1e-9);
      // Only plate pieces move the mark. Letters are held against the last plate piece and not
      // against each other, with a little slack for rounding.
      if (part == Part::kPlate) lastPlate = low;
      largest = std::max(largest, piece.triangles.size());
      ++pieces;
    }
    // Starts left of the origin, where the text begins, so that the first piece passes.
    double lastPlate = -1;
    std::size_t largest = 0;
    long pieces = 0;
  } sink;
  buildSolidText(model, {.plateMm = 1}, sink);
  EXPECT_GT(sink.pieces, 400);
  // The limit does not depend on the length of the text: a piece that grew with the line would
  // break it.
  EXPECT_LT(sink.largest, 1000u);
}

TEST(SolidBuilderTest, GlyphPieceIsTheCharacterBeforeTheMoveToTheOrigin) {
  std::optional<GlyphTable> table = fontTable(kMisc + "6x13B.pcf.gz");
  if (!table) GTEST_SKIP() << "6x13B missing";
  for (bool upright : {false, true}) {
    SolidOptions options{.upright = upright, .depthMm = 1.5};
    for (char c : std::string("@&%gW")) {
      SCOPED_TRACE(std::string(1, c) + (upright ? " upright" : " flat"));
      TextModel model = textModel(*table, std::string(1, c), 0.5);
      const GlyphPixels& glyph = model.glyphs[0];
      // The pixel size must be the one given to textModel above, or the two meshes differ in
      // scale.
      MeshPiece piece = buildGlyphSolid(glyph, 0.5, options);
      std::vector<Triangle> alone;
      for (const auto& t : piece.triangles) {
        alone.push_back({piece.vertices[t[0]], piece.vertices[t[1]], piece.vertices[t[2]]});
      }
      CollectingSink sink;
      buildSolidText(model, options, sink);
      // The whole text moves its lower left corner to the origin.
      const Box3 box = boxOf(alone);
      // Only the two axes of the letter's face are shifted: x and y when flat, x and z when
      // upright. The depth axis stays as it is, so the glyph alone must already start at 0 there.
      const Point3 shift{-box.low[0], upright ? 0 : -box.low[1], upright ? -box.low[2] : 0};
      EXPECT_EQ(cornerSets(alone, shift), cornerSets(sink.triangles, {0, 0, 0}));
      EXPECT_EQ(checkEdges(alone).problems.size(), 0u);
      EXPECT_NEAR(box.high[upright ? 1 : 2], 1.5, 1e-12);
    }
  }
}

TEST(SolidBuilderTest, FootprintRingsFillTheSolidSeenFromAbove) {
  std::optional<GlyphTable> table = fontTable(kConsole + "Lat15-TerminusBold16.psf.gz");
  if (!table) GTEST_SKIP() << "Terminus missing";
  TextModel model = textModel(*table, "Ro8\\/", 0.5);
  // The shoelace formula: positive for a ring that runs counterclockwise, negative for a clockwise
  // one. Summed over the rings, holes take their area off only if they run the other way from
  // outlines. The unit square from (0, 0) by way of (1, 0) gives 2 / 2 = 1.
  auto signedArea = [](const std::vector<Point2>& ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point2& a = ring[i];
      const Point2& b = ring[(i + 1) % ring.size()];
      sum += a[0] * b[1] - b[0] * a[1];
    }
    return sum / 2;
  };
  for (const SolidOptions& options :
       {SolidOptions{}, SolidOptions{.plateMm = 2, .holeMm = 4}, SolidOptions{.upright = true}}) {
    CollectingSink mesh;
    RingSink outline;
    buildSolidText(model, options, mesh, &outline);
    ASSERT_FALSE(outline.rings.empty());
    double area = 0;
    for (const auto& [part, ring] : outline.rings) area += signedArea(ring);
    const Expected expected = expectedFor(model, options);
    if (options.upright) {
      // Standing letters cover their width times their depth, less the
      // gaps between characters.
      EXPECT_GT(area, 0);
      EXPECT_LE(area, expected.size[0] * expected.size[1] + 1e-9);
    } else if (options.plateMm > 0) {
      // The plate's outline less its hole: the plate's volume over its
      // thickness, once the letters' share is taken off.
      const double letters = expectedFor(model, {}).volume;
      // The letters' volume from default options fits here because the plate options leave the
      // depth at its default too.
      EXPECT_NEAR(area, (expected.volume - letters) / options.plateMm, 1e-9);
    } else {
      // Flat letters have the same cross-section all the way up, so area times depth is the
      // volume.
      EXPECT_NEAR(area * expected.size[2], expected.volume, 1e-9);
    }
  }
}

TEST(SolidBuilderTest, RefusesOptionsThatCannotBeBuilt) {
  TextModel model;
  CollectingSink sink;
  // The model is empty here, so options are refused even when there is nothing to build.
  EXPECT_THROW(buildSolidText(model, {.holeMm = 3}, sink), std::invalid_argument);
  EXPECT_THROW(buildGlyphSolid(GlyphPixels{}, 1, {.engrave = true}), std::invalid_argument);
  // A text without lit pixels gives nothing, plate or not.
  buildSolidText(model, {.plateMm = 1}, sink);
  EXPECT_TRUE(sink.triangles.empty());
}

}  // namespace
}  // namespace glyphray
