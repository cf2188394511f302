/*
 * Checks the POV-Ray scene made from a text model, first by counting and searching phrases in its
 * text, then by rendering it with the real program and measuring the pixels. write() builds a
 * scene, collects the pieces it is written in and keeps the report. renderAll() stores such texts
 * as files, runs POV-Ray on them and decodes the pictures. Its results come back in the order of
 * the jobs, and the tests rely on that to match each picture with its case.
 */
#include "render/pov_picture_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <set>

#include "platform/posix_support.h"
#include "render/render_test_support.h"

namespace glyphray {
namespace {

using posix_test::TempDir;
using render_test::cubesOf;
using render_test::modelOf;
using render_test::Picture;
using render_test::widen;

// The scene of `model` as one text, with the stand-in solids.
struct Written {
  std::string text;
  PictureSceneReport report;
  // Counts the requests for a glyph's solid, which shows whether the writer asks once for each
  // glyph or once for each character.
  std::size_t solidCalls = 0;
  // The longest single piece handed over, in bytes. It stays small only if the scene is passed on
  // while it is being written.
  std::size_t largestPiece = 0;
};

Written write(const TextModel& model, const Looks& looks = {}, PictureSize size = {},
              const MeshPiece* plate = nullptr, SolidLayout layout = SolidLayout::kFlat) {
  Written written;
  PictureScene scene;
  scene.model = &model;
  // The callbacks hold references to locals of write() and to the model. That works because the
  // whole scene is written before write() returns.
  scene.glyphSolid = [&](std::uint32_t index) {
    ++written.solidCalls;
    MeshPiece piece =
        cubesOf(model.glyphs[index], model.pixelMm, model.mode == PixelMode::kSquares);
    // The same cubes in the other axis layout. The solid has to match scene.layout below, or the
    // glyphs would be turned the wrong way.
    return layout == SolidLayout::kUpright ? render_test::uprightOf(piece) : piece;
  };
  scene.plate = plate;
  scene.layout = layout;
  scene.looks = looks;
  scene.size = size;
  scene.title = "a test";
  written.report = writePictureScene(scene, [&](std::string_view piece) {
    written.largestPiece = std::max(written.largestPiece, piece.size());
    written.text += piece;
  });
  return written;
}

// The search resumes one character after each hit, so overlapping hits count as well: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool anyLit(const GlyphPixels& glyph) {
  return std::find(glyph.lit.begin(), glyph.lit.end(), 1) != glyph.lit.end();
}

TEST(PictureSceneTest, DeclaresEachGlyphOnceAndPlacesEveryCharacter) {
  const TextModel model = modelOf(widen("Hello, world\n  yes, hello"));
  Written written = write(model);
  std::set<std::uint32_t> litGlyphs;
  std::size_t litCharacters = 0;
  for (const Placement& p : model.placements) {
    // A blank has a placement but no lit pixel. It must add neither a solid nor an object, so it
    // is left out of both expected numbers.
    if (!anyLit(model.glyphs[p.glyph])) continue;
    litGlyphs.insert(p.glyph);
    ++litCharacters;
  }
  EXPECT_EQ(written.solidCalls, litGlyphs.size());  // blanks never asked for
  EXPECT_EQ(count(written.text, " = mesh2 {"), litGlyphs.size());
  EXPECT_EQ(count(written.text, "object { Glyph_"), litCharacters);
  EXPECT_EQ(written.report.glyphsDeclared, litGlyphs.size());
  EXPECT_EQ(written.report.charactersPlaced, litCharacters);
  // Each glyph's 12 triangles per lit pixel are written once, however
  // often the text uses it.
  std::size_t pixels = 0;
  for (std::uint32_t g : litGlyphs) {
    pixels += static_cast<std::size_t>(
        std::count(model.glyphs[g].lit.begin(), model.glyphs[g].lit.end(), 1));
  }
  // The pattern needs a comma before the entry, and the first entry of a mesh2 list has one too,
  // after the list's length. A glyph of 10 lit pixels thus gives 80 corners and 120 faces, 200
  // matches.
  EXPECT_EQ(count(written.text, ",\n    <"), 20 * pixels);  // 8 corners and 12 faces a pixel
  EXPECT_EQ(count(written.text, "camera {"), 1u);
  EXPECT_EQ(count(written.text, "plane {"), 1u);
  EXPECT_EQ(written.report.warning, std::nullopt);
  // Upright solids turned face up: the very same scene.
  EXPECT_EQ(write(model, {}, {}, nullptr, SolidLayout::kUpright).text, written.text);

  // Spheres and dots: the glyph's pixels, no solid asked for.
  for (PixelMode mode : {PixelMode::kSpheres, PixelMode::kDots}) {
    const TextModel round = modelOf(widen("Hello"), mode);
    Written spheres = write(round);
    EXPECT_EQ(spheres.solidCalls, 0u);
    EXPECT_EQ(count(spheres.text, "mesh2"), 0u);
    std::size_t lit = 0;
    for (const GlyphPixels& g : round.glyphs)
      lit += static_cast<std::size_t>(std::count(g.lit.begin(), g.lit.end(), 1));
    EXPECT_EQ(count(spheres.text, "  sphere {"), lit);
    // Dots are spheres flattened to a hundredth of their width in depth, one for each lit pixel.
    // In the spheres mode this scale must not turn up at all.
    EXPECT_EQ(count(spheres.text, "scale <0.25, 0.25, 0.0025>"),
              mode == PixelMode::kDots ? lit : 0);
  }
}

TEST(PictureSceneTest, WritesAsItGoesInBoundedPieces) {
  // 20,000 characters of 40 glyphs: the pieces stay small, and the scene
  // holds each glyph once.
  std::u32string text;
  // Every 79th character is a line end, which makes lines of 78 and 253 line ends in all. The
  // others run from 'A' to 'h', 40 characters that all have lit pixels, so the number placed can
  // be compared with all placements.
  for (int i = 0; i < 20000; ++i) text += static_cast<char32_t>(i % 79 == 78 ? '\n' : 'A' + i % 40);
  const TextModel model = modelOf(text);
  Written written = write(model);
  // The 19,747 objects take at least 38 bytes each, over 700,000 together, so a scene gathered up
  // and handed over in one go would break this bound by far.
  EXPECT_LE(written.largestPiece, 70000u);
  EXPECT_EQ(count(written.text, " = mesh2 {"), 40u);
  EXPECT_EQ(written.report.charactersPlaced, model.placements.size());
}

TEST(PictureSceneTest, TheLowestPixelRestsOnTheFloor) {
  // "g" hangs two pixels below the baseline: everything rises by them.
  Written written = write(modelOf(widen("gA")));
  // Two pixels lift the text by 1, so a pixel measures 0.5. The second glyph's 3.5 below is then
  // an advance of seven pixels.
  EXPECT_NE(written.text.find("object { Glyph_0 translate <0, 1, 0> }"), std::string::npos)
      << written.text;
  EXPECT_NE(written.text.find("object { Glyph_1 translate <3.5, 1, 0> }"), std::string::npos);
  EXPECT_EQ(written.report.framed.low[1], 0);
  // The floor lies a hair under the lowest pixel at 0. Surfaces at exactly the same height would
  // make POV-Ray pick one or the other from point to point, which shows as speckles.
  EXPECT_NE(written.text.find("plane {\n  y, -0.0005\n"), std::string::npos);
  // A plate lower than the text: the plate rests on the floor instead.
  MeshPiece plate;
  // Its lowest corner is at -3, below the -1 that the "g" reaches, so text and plate both rise by
  // 3 and keep their places relative to each other.
  plate.vertices = {{-2, -3, -1}, {20, -3, -1}, {20, 8, -1}, {-2, 8, -1}};
  plate.triangles = {{0, 2, 1}, {0, 3, 2}};
  written = write(modelOf(widen("gA")), {}, {}, &plate);
  EXPECT_NE(written.text.find("object { Glyph_0 translate <0, 3, 0> }"), std::string::npos);
  EXPECT_NE(written.text.find("object { Plate translate <0, 3, 0> }"), std::string::npos);
  EXPECT_NE(written.text.find("texture { PlateTexture }"), std::string::npos);
}

// Only the length of the text differs between the three calls, size and looks being the defaults.
// The limit therefore lies between 60 and 270 characters.
TEST(PictureSceneTest, WarnsWhenTheCharactersGetTooNarrowToRead) {
  EXPECT_FALSE(write(modelOf(widen("Hello"))).report.warning);
  EXPECT_FALSE(write(modelOf(widen(std::string(60, 'x')))).report.warning);
  std::optional<std::string> warning = write(modelOf(widen(std::string(270, 'x')))).report.warning;
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("--wrap"), std::string::npos);
}

// POV-Ray, run on scenes written here.

struct Rendered {
  // Stays at -1 until a run has ended, so a result that was never filled in can't pass for
  // success.
  int status = -1;
  std::string log;
  // Empty when POV-Ray left no picture file. Tests check it before they use the pixels, with the
  // log as the explanation.
  std::optional<Picture> picture;
  PictureSceneReport report;
};

struct Job {
  TextModel model;
  Looks looks;
  PictureSize size;
  std::optional<MeshPiece> plate;
};

// Renders every job with POV-Ray, several at a time: a POV-Ray run spends
// most of its second waiting, not computing.
std::vector<Rendered> renderAll(const std::vector<Job>& jobs) {
  TempDir dir;
  // Declared after the folder, and so destroyed before it. The destructor of a future from
  // std::async waits for its task, so even when an exception leaves this function no POV-Ray run
  // loses its folder.
  std::vector<std::future<Rendered>> running;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const std::string name = "scene" + std::to_string(i);
    Written written = write(job.model, job.looks, job.size, job.plate ? &*job.plate : nullptr);
    posix_test::writeFile(dir / (name + ".pov"), written.text);
    posix_test::ProgramOptions options;
    options.program = "/usr/bin/povray";
    // The file names are relative and are found only because the program is started in the
    // temporary folder. +FN asks for PNG, -D opens no preview window and -P doesn't wait for a key
    // at the end.
    options.args = {"+I" + name + ".pov",
                    "+O" + name + ".png",
                    "+FN",
                    "+W" + std::to_string(job.size.width),
                    "+H" + std::to_string(job.size.height),
                    "-D",
                    "-P"};
    for (const std::string& s : povraySwitches(job.looks)) options.args.push_back(s);
    options.directory = dir.path();
    PictureSceneReport report = written.report;
    // The options, report and name are copied, as they belong to one round of the loop and the
    // task outlives it. The folder outlives all tasks and is taken by reference.
    running.push_back(std::async(std::launch::async, [options, report, &dir, name] {
      posix_test::ProgramRun run = posix_test::runProgram(options);
      Rendered rendered;
      rendered.status = run.status;
      // Keeps the end of a long log, where POV-Ray tells why it stopped: of 5000 bytes, the last
      // 3000.
      rendered.log = run.err.size() > 3000 ? run.err.substr(run.err.size() - 3000) : run.err;
      rendered.report = report;
      if (std::optional<std::string> png = posix_test::readFile(dir / (name + ".png"))) {
        rendered.picture = render_test::decodePng(*png);
      }
      return rendered;
    }));
    // Four at a time at most.
    if (running.size() % 4 == 0) running[running.size() - 4].wait();
  }
  std::vector<Rendered> results;
  // get() waits for the task and rethrows what it threw. Going through the futures in order keeps
  // result i with job i, whichever run ended first.
  for (auto& r : running) results.push_back(r.get());
  return results;
}

struct OpaqueBox {
  // The bounds start out inverted, so the first pixel found sets all four. With no pixel they stay
  // that way and mean nothing, so count has to be checked first.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
  long count = 0;
};

OpaqueBox opaqueBox(const Picture& picture) {
  OpaqueBox box;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // A pixel counts unless it is wholly transparent, so half-covered edge pixels widen the box
      // too. meanHue() below is stricter and takes only full opacity.
      if (picture.at(x, y)[3] == 0) continue;
      box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
      ++box.count;
    }
  }
  return box;
}

// With neither background nor floor, the alpha channel alone tells the text, and a plate if there
// is one, from the rest of the picture.
Looks cutOut(ViewKind view = ViewKind::kAngle) {
  Looks looks;
  looks.background.transparent = true;
  looks.floor = FloorKind::kNone;
  looks.view = view;
  looks.quality = Quality::kDraft;
  return looks;
}

TEST(PictureSceneTest, FramesTheLitPixelsCentredForAnyText) {
  struct Case {
    std::string text;
    ViewKind view;
  };
  const Case cases[] = {
      {"i", ViewKind::kAngle},
      {"Hi", ViewKind::kAngle},
      {"   Hello", ViewKind::kAngle},  // leading blanks are not framed
      {"Hello, world", ViewKind::kFront},
      {std::string(30, 'x'), ViewKind::kAngle},
      {std::string(60, 'm'), ViewKind::kTop},
      {"a\nb", ViewKind::kAngle},
      {"one\n\nthree", ViewKind::kFront},
      {"gy\nyes\ngo", ViewKind::kTop},
      {"Five\nlines\nof a\nsmall\ntext", ViewKind::kAngle},
      {"wide first line of the text\nx\nx\nx\nx", ViewKind::kAngle},
  };
  std::vector<Job> jobs;
  for (const Case& c : cases)
    jobs.push_back({modelOf(widen(c.text)), cutOut(c.view), {160, 90}, {}});
  std::vector<Rendered> results = renderAll(jobs);
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    const Rendered& r = results[i];
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_TRUE(r.picture);
    const Picture& p = *r.picture;
    const OpaqueBox box = opaqueBox(p);
    ASSERT_GT(box.count, 0);
    // Touching no border.
    EXPECT_GT(box.x0, 0);
    EXPECT_GT(box.y0, 0);
    EXPECT_LT(box.x1, p.width - 1);
    EXPECT_LT(box.y1, p.height - 1);
    // Centred within 5 % of the picture.
    EXPECT_NEAR((box.x0 + box.x1 + 1) / 2.0, p.width / 2.0, 0.05 * p.width);
    // The bounds are inclusive, so one is added to get the middle between the outer edges: rows 20
    // to 69 of 90 give 45, exactly the middle. The tolerance here is 4.5 rows.
    EXPECT_NEAR((box.y0 + box.y1 + 1) / 2.0, p.height / 2.0, 0.05 * p.height);
    // Filling at least 60 % of the width or the height.
    const double fill = std::max(static_cast<double>(box.x1 - box.x0 + 1) / p.width,
                                 static_cast<double>(box.y1 - box.y0 + 1) / p.height);
    // The larger share counts, as a long line can only fill the width and a stack of short lines
    // only the height.
    EXPECT_GE(fill, 0.6);
  }
}

// The hue in degrees of the opaque pixels' mean colour.
double meanHue(const Picture& picture) {
  // Plain sums will do in place of means, since the hue depends only on ratios. Sums of 200, 100
  // and 0 give 60 * 100 / 200 = 30 degrees, the hue expected of Gold.
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      if (p[3] < 255) continue;
      r += p[0], g += p[1], b += p[2];
    }
  }
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  // Equal sums, grey or no pixel at all, have no hue, and the divisions below would be by zero.
  if (high == low) return -1;
  double hue = high == r   ? 60 * (g - b) / (high - low)
               : high == g ? 120 + 60 * (b - r) / (high - low)
                           : 240 + 60 * (r - g) / (high - low);
  // Only the red branch can fall below zero, when blue exceeds green: 200, 0 and 50 give -15,
  // which is 345 on the circle.
  return hue < 0 ? hue + 360 : hue;
}

TEST(PictureSceneTest, TheColourShowsAndNoFloorMeansNone) {
  struct Case {
    const char* color;
    double hue;
  };
  const Case cases[] = {{"Red", 0}, {"Blue", 240}, {"#00c000", 120}, {"Gold", 30}, {"Cyan", 180}};
  std::vector<Job> jobs;
  for (const Case& c : cases) {
    Looks looks = cutOut();
    looks.quality = Quality::kNormal;
    looks.text = *parseColor(c.color);
    jobs.push_back({modelOf(widen("Hue")), looks, {120, 60}, {}});
  }
  // The same word on each floor, against a transparent background.
  for (FloorKind floor : {FloorKind::kNone, FloorKind::kPlain, FloorKind::kChecker}) {
    Looks looks = cutOut();
    looks.floor = floor;
    jobs.push_back({modelOf(widen("Floor")), looks, {120, 60}, {}});
  }
  std::vector<Rendered> results = renderAll(jobs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].color);
    ASSERT_TRUE(results[i].picture) << results[i].log;
    const double hue = meanHue(*results[i].picture);
    const double off = std::fabs(hue - cases[i].hue);
    // Hues lie on a circle, so the shorter way round counts: 355 is 5 degrees from red, not 355.
    EXPECT_LT(std::min(off, 360 - off), 12) << hue;
  }
  // The floor jobs were added after the colour jobs in the order none, plain, checker, so their
  // pictures follow the five colours.
  const Picture& none = *results[std::size(cases)].picture;
  const Picture& plain = *results[std::size(cases) + 1].picture;
  const Picture& checker = *results[std::size(cases) + 2].picture;
  // Without a floor only the text is opaque, well inside the picture; a
  // floor fills the picture's bottom row edge to edge.
  const OpaqueBox text = opaqueBox(none);
  EXPECT_LT(text.y1, none.height - 1);
  EXPECT_LT(text.count, none.width * none.height / 2);
  for (const Picture* floored : {&plain, &checker}) {
    for (int x = 0; x < floored->width; ++x) {
      // Stops at the first gap, so a missing floor gives one message and not one for each column.
      ASSERT_EQ(floored->at(x, floored->height - 1)[3], 255) << x;
    }
  }
}

TEST(PictureSceneTest, EveryModeViewAndQualityRendersWithAPlate) {
  MeshPiece plate;
  // A slab behind the letters (below them in the solids' axes), clear of
  // the squares, which lie at Z = 0.
  for (int corner = 0; corner < 8; ++corner) {
    // Bit 0 of the corner number picks X, bit 1 Y and bit 2 Z, so corner 5 is (19, -2, -0.05). The
    // triangles below rely on this numbering.
    plate.vertices.push_back(
        {(corner & 1) ? 19.0 : -1.0, (corner & 2) ? 5.0 : -2.0, (corner & 4) ? -0.05 : -1.0});
  }
  // Two triangles for each of the six sides, with their corners ordered so that the normals point
  // outward. The first two form the side at X = -1, whose corners are the even numbers.
  plate.triangles = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                     {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
  std::vector<Job> jobs;
  int i = 0;
  for (PixelMode mode :
       {PixelMode::kSpheres, PixelMode::kSquares, PixelMode::kDots, PixelMode::kBoxes}) {
    for (Quality quality : {Quality::kDraft, Quality::kNormal, Quality::kHigh}) {
      Looks looks;
      looks.quality = quality;
      // The view changes with every job and the floor with every third, so the first nine jobs
      // pair each view with each floor. The casts need both enums to number their values 0 to 2.
      looks.view = static_cast<ViewKind>(i % 3);
      looks.floor = static_cast<FloorKind>(i / 3 % 3);
      looks.plate = *parseColor("Blue");
      jobs.push_back({modelOf(widen("Abc"), mode), looks, {64, 32}, {}});
      if (i % 2 == 0) jobs.back().plate = plate;
      ++i;
    }
  }
  // A text of blanks alone: the floor, and nothing on it.
  jobs.push_back({modelOf(widen("  \n ")), Looks{}, {64, 32}, {}});
  std::vector<Rendered> results = renderAll(jobs);
  const Rendered blank = results.back();
  // The blank text was the last job. Taking it off spares it the search for red pixels and leaves
  // the other indices equal to those in jobs.
  results.pop_back();
  EXPECT_EQ(blank.status, 0) << blank.log;
  EXPECT_TRUE(blank.picture);
  for (std::size_t j = 0; j < results.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(results[j].status, 0) << results[j].log;
    EXPECT_EQ(results[j].log.find("Warning:"), std::string::npos) << results[j].log;
    ASSERT_TRUE(results[j].picture);
    // Red text shows in every picture; the blue plate where there is one.
    long red = 0, blue = 0;
    const Picture& p = *results[j].picture;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* c = p.at(x, y);
        // Adds one for a pixel whose red is above 80 and more than twice each other channel: (200,
        // 60, 60) counts, (200, 120, 60) doesn't. The ratio lets shaded parts count along with
        // bright ones.
        red += c[0] > 80 && c[0] > 2 * c[1] && c[0] > 2 * c[2];
        blue += c[2] > 80 && c[2] > 2 * c[0] && c[2] > 2 * c[1];
      }
    }
    EXPECT_GT(red, 10);
    if (jobs[j].plate) {
      EXPECT_GT(blue, 10);
    }
  }
}

}  // namespace
}  // namespace glyphray
