/*
 * Checks writeGlb by reading its bytes back and comparing the scene with one built independently
 * from the same model. takeApart splits the container, shownBy follows each node through its mesh,
 * accessors and buffer views to placed triangles in metres, and expectedTriangles gets the same
 * list from the model's placements. Both sides round their corners through snapped and are sorted
 * before they are compared. A second test covers a text in which no pixel is lit.
 */
#include "export/glb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "export/json_value.h"
#include "render/render_test_support.h"

namespace glyphray {
namespace {

using json_test::Value;
using render_test::cubesOf;
using render_test::modelOf;
using render_test::widen;

// A .glb taken apart: its JSON and its binary chunk, checked for the
// container's own rules on the way.
struct Glb {
  Value json;
  std::string bin;
};

// Copies the bytes out because an offset into the file need not be aligned for T. The value is
// taken in the host's byte order, and at + sizeof(T) must not pass the end of bytes.
template <typename T>
T readAt(const std::string& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// The header is 12 bytes: magic, version, total length. The JSON chunk's own length and type take
// 8 more, so its text begins at byte 20.
Glb takeApart(const std::string& bytes) {
  Glb glb;
  EXPECT_GE(bytes.size(), 20u);
  EXPECT_EQ(bytes.substr(0, 4), "glTF");
  EXPECT_EQ(readAt<std::uint32_t>(bytes, 4), 2u);
  EXPECT_EQ(readAt<std::uint32_t>(bytes, 8), bytes.size());
  const std::uint32_t jsonLength = readAt<std::uint32_t>(bytes, 12);
  EXPECT_EQ(bytes.substr(16, 4), "JSON");
  EXPECT_EQ(jsonLength % 4, 0u);
  glb.json = json_test::parse(bytes.substr(20, jsonLength));
  const std::size_t binAt = 20 + jsonLength;
  // The binary chunk may be absent; bin then stays empty, which the test without lit pixels relies
  // on.
  if (binAt < bytes.size()) {
    const std::uint32_t binLength = readAt<std::uint32_t>(bytes, binAt);
    // The explicit length 4 keeps the closing NUL, which a plain literal would lose in the
    // conversion to std::string.
    EXPECT_EQ(bytes.substr(binAt + 4, 4), std::string("BIN\0", 4));
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(binAt + 8 + binLength, bytes.size());
    glb.bin = bytes.substr(binAt + 8, binLength);
  }
  return glb;
}

using Triangle = std::array<std::array<long, 3>, 3>;

// A point in metres as whole tenths of a micrometre, so that float32
// rounding compares equal.
std::array<long, 3> snapped(double x, double y, double z) {
  // One metre becomes 1e7 units: 1.25 mm is 0.00125 m and gives 12500.
  return {std::lround(x * 1e7), std::lround(y * 1e7), std::lround(z * 1e7)};
}

// Every triangle the scene shows, in metres, each placed by its node; and
// the box of every vertex so placed.
struct Shown {
  std::vector<Triangle> triangles;
  // The boxes start inside out, low above high, so the first vertex replaces both ends.
  std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
  std::array<double, 3> boundsLow{1e9, 1e9, 1e9}, boundsHigh{-1e9, -1e9, -1e9};
};

Shown shownBy(const Glb& glb) {
  Shown shown;
  const Value& json = glb.json;
  if (!json.has("nodes")) return shown;
  const Value& accessors = json["accessors"];
  const Value& views = json["bufferViews"];
  // Gives the byte in the binary chunk where an accessor's data starts: the view's offset plus the
  // accessor's own, which counts as zero when it is left out.
  auto data = [&](std::size_t accessor) {
    const Value& a = accessors[accessor];
    const Value& view = views[a["bufferView"].index()];
    EXPECT_EQ(view["buffer"].index(), 0u);
    return view["byteOffset"].index() + (a.has("byteOffset") ? a["byteOffset"].index() : 0);
  };
  // A mesh that several nodes name is read again for each of them, so its triangles appear once
  // per character, each time with that node's move.
  for (const Value& node : json["nodes"].items) {
    std::array<double, 3> move{0, 0, 0};
    if (node.has("translation")) {
      for (std::size_t i = 0; i < 3; ++i) move[i] = node["translation"][i].number;
    }
    const Value& primitive = json["meshes"][node["mesh"].index()]["primitives"][0];
    EXPECT_EQ(primitive["mode"].number, 4);
    const std::size_t positions = primitive["attributes"]["POSITION"].index();
    const std::size_t indices = primitive["indices"].index();
    const Value& position = accessors[positions];
    EXPECT_EQ(position["componentType"].number, 5126);
    EXPECT_EQ(position["type"].text, "VEC3");
    const std::size_t at = data(positions);
    std::vector<std::array<float, 3>> points(position["count"].index());
    std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (std::size_t v = 0; v < points.size(); ++v) {
      for (std::size_t i = 0; i < 3; ++i) {
        // Positions are read as tightly packed, three floats of 4 bytes each: the y of vertex 2
        // lies at + 24 + 4.
        points[v][i] = readAt<float>(glb.bin, at + 12 * v + 4 * i);
        low[i] = std::min(low[i], points[v][i]);
        high[i] = std::max(high[i], points[v][i]);
      }
    }
    for (std::size_t i = 0; i < 3; ++i) {
      // The bounds are the data's own, exactly.
      EXPECT_EQ(static_cast<float>(position["min"][i].number), low[i]);
      EXPECT_EQ(static_cast<float>(position["max"][i].number), high[i]);
      // A node is only ever moved here, not turned or scaled, so shifting the accessor's two
      // corners gives the box of the placed vertices.
      shown.boundsLow[i] = std::min(shown.boundsLow[i], position["min"][i].number + move[i]);
      shown.boundsHigh[i] = std::max(shown.boundsHigh[i], position["max"][i].number + move[i]);
    }
    const Value& index = accessors[indices];
    const bool wide = index["componentType"].number == 5125;
    EXPECT_TRUE(wide || index["componentType"].number == 5123);
    // The narrow form must be used up to 65,535 vertices, whose highest index is 65,534, and the
    // wide form from 65,536 on.
    EXPECT_EQ(wide, points.size() > 65535);
    const std::size_t indexAt = data(indices);
    // An index must start at a multiple of its own size, 4 or 2 bytes.
    EXPECT_EQ(indexAt % (wide ? 4 : 2), 0u);
    for (std::size_t t = 0; t < index["count"].index() / 3; ++t) {
      Triangle triangle;
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t k = 3 * t + c;
        // Corner 1 of triangle 2 is index 7, found 14 bytes in when indices are narrow and 28 when
        // they are wide.
        const std::size_t v = wide ? readAt<std::uint32_t>(glb.bin, indexAt + 4 * k)
                                   : readAt<std::uint16_t>(glb.bin, indexAt + 2 * k);
        // at() throws on an index beyond the mesh's vertices, so a bad index ends the test instead
        // of reading stray memory.
        const auto& p = points.at(v);
        triangle[c] = snapped(p[0] + move[0], p[1] + move[1], p[2] + move[2]);
        for (std::size_t i = 0; i < 3; ++i) {
          shown.low[i] = std::min(shown.low[i], p[i] + move[i]);
          shown.high[i] = std::max(shown.high[i], p[i] + move[i]);
        }
      }
      shown.triangles.push_back(triangle);
    }
  }
  return shown;
}

// The same solid as an STL writer sees it: each character's piece moved to
// its place, in millimetres, here in metres.
std::vector<Triangle> expectedTriangles(const TextModel& model, const GlyphSolid& solid,
                                        const MeshPiece* plate) {
  // The solid is asked for at every placement, blanks included; a piece without triangles adds
  // nothing.
  std::vector<Triangle> out;
  auto add = [&](const MeshPiece& piece, double dx, double dy) {
    for (const auto& t : piece.triangles) {
      Triangle triangle;
      for (std::size_t c = 0; c < 3; ++c) {
        const Point3& p = piece.vertices[t[c]];
        // The move is added in millimetres and the sum then divided: a corner at 3 mm moved by
        // 1.25 mm becomes 0.00425 m, snapped to 42500.
        triangle[c] = snapped((p[0] + dx) / 1000, (p[1] + dy) / 1000, p[2] / 1000);
      }
      out.push_back(triangle);
    }
  };
  for (const Placement& placement : model.placements) {
    // Placements count in pixels, so pixelMm turns them into the millimetres the pieces use.
    add(solid(placement.glyph), static_cast<double>(placement.x) * model.pixelMm,
        static_cast<double>(placement.y) * model.pixelMm);
  }
  if (plate != nullptr) add(*plate, 0, 0);
  return out;
}

std::string writeToString(const GlbScene& scene, GlbReport* report = nullptr) {
  std::string bytes;
  GlbReport got = writeGlb(scene, [&](std::string_view piece) { bytes += piece; });
  if (report != nullptr) *report = got;
  return bytes;
}

TEST(GlbWriterTest, SameTrianglesAndBoxAsTheSolidInMetres) {
  MeshPiece plate;
  plate.vertices = {{-2, -4, -1}, {40, -4, -1}, {40, 9, -1}, {-2, 9, -1}};
  plate.triangles = {{0, 2, 1}, {0, 3, 2}};
  struct Case {
    const char* name;
    TextModel model;
    const MeshPiece* plate;
    SolidLayout layout = SolidLayout::kFlat;
  };
  // Only glyph 0 is enlarged. Its 12,100 cubes of 8 corners pass 65,535, which takes shownBy
  // through the branch for wide indices.
  TextModel huge = modelOf(widen("ab"));
  huge.glyphs[0].width = huge.glyphs[0].height = 110;  // 12,100 cubes: 96,800 corners
  huge.glyphs[0].lit.assign(110 * 110, 1);
  const Case cases[] = {
      {"two lines", modelOf(widen("Hello, world\n  yes, hello")), nullptr},
      {"with a plate", modelOf(widen("gA b"), PixelMode::kBoxes, 1.25), &plate},
      {"flat squares", modelOf(widen("Flat"), PixelMode::kSquares), nullptr},
      {"a glyph past 65,535 corners", huge, nullptr},
      // Upright solids give the same .glb as flat ones.
      {"upright, with a plate", modelOf(widen("gA b"), PixelMode::kBoxes, 1.25), &plate,
       SolidLayout::kUpright},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t calls = 0;
    GlbScene scene;
    scene.model = &c.model;
    const bool flat = c.model.mode == PixelMode::kSquares;
    const bool upright = c.layout == SolidLayout::kUpright;
    // The writer calls this for a glyph's solid, and the count later shows that no glyph was asked
    // for twice and no blank one at all.
    scene.glyphSolid = [&](std::uint32_t index) {
      ++calls;
      MeshPiece piece = cubesOf(c.model.glyphs[index], c.model.pixelMm, flat);
      return upright ? render_test::uprightOf(piece) : piece;
    };
    // The scene holds a pointer to the plate, so the turned copy needs a name and has to live
    // until the writing is done.
    const MeshPiece uprightPlate =
        c.plate != nullptr ? render_test::uprightOf(*c.plate) : MeshPiece{};
    scene.plate = upright ? &uprightPlate : c.plate;
    scene.layout = c.layout;
    scene.textColor = {0.1, 0.2, 0.3};
    GlbReport report;
    const Glb glb = takeApart(writeToString(scene, &report));

    // Expected triangles come from the flat cubes and the flat plate even in the upright case, so
    // equality shows that the writer has undone the layout.
    std::vector<Triangle> expected = expectedTriangles(
        c.model, [&](std::uint32_t i) { return cubesOf(c.model.glyphs[i], c.model.pixelMm, flat); },
        c.plate);
    Shown shown = shownBy(glb);
    ASSERT_EQ(shown.triangles.size(), expected.size());
    // Sorting makes the order of triangles irrelevant. The corners within a triangle are left
    // alone, so a reversed winding still shows as a difference.
    std::sort(expected.begin(), expected.end());
    std::sort(shown.triangles.begin(), shown.triangles.end());
    EXPECT_TRUE(shown.triangles == expected);  // the same corners in the same order

    // The box of the bounds is the box of the triangles, in metres.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(shown.boundsLow[i], shown.low[i], 1e-9);
      EXPECT_NEAR(shown.boundsHigh[i], shown.high[i], 1e-9);
    }
    // One mesh per glyph with a lit pixel, each asked for once; one node
    // per character with one.
    std::set<std::uint32_t> lit;
    // A glyph placed twice enters the set once but counts here twice, matching one mesh shared by
    // two nodes.
    std::size_t litCharacters = 0;
    for (const Placement& p : c.model.placements) {
      const auto& pixels = c.model.glyphs[p.glyph].lit;
      if (std::find(pixels.begin(), pixels.end(), 1) == pixels.end()) continue;
      lit.insert(p.glyph);
      ++litCharacters;
    }
    EXPECT_EQ(calls, lit.size());
    const std::size_t plates = c.plate != nullptr ? 1 : 0;
    EXPECT_EQ(glb.json["meshes"].size(), lit.size() + plates);
    EXPECT_EQ(glb.json["nodes"].size(), litCharacters + plates);
    EXPECT_EQ(report.characterNodes, litCharacters);
    EXPECT_EQ(glb.json["scenes"][0]["nodes"].size(), litCharacters + plates);
    EXPECT_EQ(glb.json["buffers"][0]["byteLength"].index(), glb.bin.size());
    // A material per colour: the text's, and the plate's.
    const Value& materials = glb.json["materials"];
    // An assertion, since the lines below index into this array.
    ASSERT_EQ(materials.size(), 1 + plates);
    const Value& text = materials[0]["pbrMetallicRoughness"]["baseColorFactor"];
    EXPECT_EQ(text[0].number, 0.1);
    EXPECT_EQ(text[2].number, 0.3);
    EXPECT_EQ(text[3].number, 1);
    if (c.plate != nullptr) {
      // The scene above sets only textColor, so 0.9 is the plate colour the scene has when none is
      // given.
      EXPECT_EQ(materials[1]["pbrMetallicRoughness"]["baseColorFactor"][0].number, 0.9);
      // Glyph meshes fill indices 0 to lit.size() - 1, which puts the plate's mesh at lit.size().
      const Value& last = glb.json["meshes"][lit.size()]["primitives"][0];
      EXPECT_EQ(last["material"].number, 1);
    }
  }
}

TEST(GlbWriterTest, ATextWithoutLitPixelsIsAnEmptyScene) {
  const TextModel model = modelOf(widen("   \n "));
  GlbScene scene;
  scene.model = &model;
  scene.glyphSolid = [&](std::uint32_t) -> MeshPiece {
    // ADD_FAILURE records the failure and carries on, so a piece still has to be returned.
    ADD_FAILURE() << "a blank glyph's solid was asked for";
    return {};
  };
  const std::string bytes = writeToString(scene);
  const Glb glb = takeApart(bytes);
  EXPECT_EQ(glb.bin, "");
  EXPECT_EQ(glb.json["asset"]["version"].text, "2.0");
  EXPECT_EQ(glb.json["scenes"].size(), 1u);
  EXPECT_FALSE(glb.json.has("buffers"));
  EXPECT_FALSE(glb.json.has("meshes"));
}

}  // namespace
}  // namespace glyphray
