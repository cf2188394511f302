/*
 * Builds a binary glTF in memory and hands it to the sink in two or four pieces. writeGlb adds a
 * mesh for each glyph that is placed and has a lit pixel, then a node per placement of such a
 * mesh, then the plate. GlbBuilder gathers vertex and index bytes in one string and the JSON of
 * accessors, views, meshes and nodes in others, joined only at the end. A mesh must be added
 * before the nodes that name it, and write() comes last, since the headers carry the final
 * lengths.
 */
#include "export/glb_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace glyphray {
namespace {

// Each tag is its letters as a little-endian number: in 0x46546C67 the lowest byte, 0x67, is 'g'
// and so comes first in the file.
constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
// glTF names component types and buffer targets by their OpenGL numbers.
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// std::to_chars gives the shortest digits that read back as the same double and ignores the
// locale, so the separator is a point as JSON needs. `value` must be finite: JSON has no number
// for infinity or NaN.
void appendNumber(std::string& json, double value) {
  char digits[32];
  if (value == 0) value = 0;  // no "-0"
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  json.append(digits, result.ptr);
}

// Float32 bounds written so that they read back as exactly the stored
// floats, as the validator checks them.
void appendFloat(std::string& json, float value) {
  // The float overload matters: 0.1f comes out as 0.1, where the same value taken as a double
  // would be 0.10000000149011612.
  char digits[32];
  if (value == 0) value = 0;
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  json.append(digits, result.ptr);
}

void appendInteger(std::string& json, std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  json.append(digits, result.ptr);
}

// Copies the value in the host's byte order; glTF's binary data is little-endian.
template <typename T>
void appendBytes(std::string& bin, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  bin.append(bytes, sizeof(T));
}

// A .glb chunk's length must be a multiple of 4. The JSON is filled up with spaces, which a parser
// skips, the binary data with zeros.
void padTo4(std::string& bytes, char pad) {
  while (bytes.size() % 4 != 0) bytes += pad;
}

// The glTF point of a solid's point in millimetres.
std::array<float, 3> gltfPoint(const Point3& p) {
  // Divides as double and rounds to float once, at the end: 1500 mm becomes 1.5 m.
  return {static_cast<float>(p[0] / 1000), static_cast<float>(p[1] / 1000),
          static_cast<float>(p[2] / 1000)};
}

// Every mesh adds two buffer views with one accessor each, so a view and its accessor have the
// same index: mesh 0 uses 0 (positions) and 1 (indices), mesh 1 uses 2 and 3.
class GlbBuilder {
 public:
  // Adds `piece` as a mesh of material `material`; its index, or -1 for a
  // piece without triangles.
  long addMesh(const MeshPiece& piece, SolidLayout layout, int material) {
    // Leaves before anything is appended: glTF allows no accessor with a count of 0, and the
    // bounds below would keep their starting values.
    if (piece.triangles.empty()) return -1;
    // The bounds start the wrong way round, low at the largest float and high at its negative, so
    // that the first vertex sets both.
    std::array<float, 3> low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    std::array<float, 3> high{-low[0], -low[1], -low[2]};
    const std::size_t positionsAt = bin_.size();
    for (const Point3& vertex : piece.vertices) {
      // The bounds are taken from the rounded floats, not from the doubles, so that they equal
      // stored values exactly.
      const std::array<float, 3> point = gltfPoint(flatPoint(vertex, layout));
      for (std::size_t i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], point[i]);
        high[i] = std::max(high[i], point[i]);
        appendBytes(bin_, point[i]);
      }
    }
    // Positions take 12 bytes a vertex, so the indices that follow start on a multiple of 4 as
    // well, whichever width they get.
    const long positions = addAccessor(positionsAt, bin_.size() - positionsAt, kArrayBuffer, kFloat,
                                       piece.vertices.size(), "VEC3");
    appendBounds(low, high);

    // With 65535 vertices the highest index is 65534, which leaves out 65535: glTF reserves the
    // largest value of an index type. This holds as long as the triangles name only vertices of
    // their piece.
    const bool small = piece.vertices.size() <= 0xFFFF;
    std::uint32_t lowIndex = std::numeric_limits<std::uint32_t>::max(), highIndex = 0;
    const std::size_t indicesAt = bin_.size();
    for (const auto& triangle : piece.triangles) {
      for (std::uint32_t index : triangle) {
        lowIndex = std::min(lowIndex, index);
        highIndex = std::max(highIndex, index);
        if (small) {
          appendBytes(bin_, static_cast<std::uint16_t>(index));
        } else {
          appendBytes(bin_, index);
        }
      }
    }
    // The view's size is measured before the padding: one triangle with 16-bit indices is 6 bytes
    // in the view, and padTo4 then adds 2.
    const long indices =
        addAccessor(indicesAt, bin_.size() - indicesAt, kElementArrayBuffer,
                    small ? kUnsignedShort : kUnsignedInt, 3 * piece.triangles.size(), "SCALAR");
    // Completes the accessor that addAccessor left open, so nothing may be added to accessors_ in
    // between.
    accessors_ += ",\"min\":[";
    appendInteger(accessors_, lowIndex);
    accessors_ += "],\"max\":[";
    appendInteger(accessors_, highIndex);
    accessors_ += "]}";
    padTo4(bin_, '\0');

    if (meshCount_ > 0) meshes_ += ',';
    meshes_ += "{\"primitives\":[{\"attributes\":{\"POSITION\":";
    appendInteger(meshes_, static_cast<std::uint64_t>(positions));
    meshes_ += "},\"indices\":";
    appendInteger(meshes_, static_cast<std::uint64_t>(indices));
    meshes_ += ",\"material\":";
    appendInteger(meshes_, static_cast<std::uint64_t>(material));
    // Mode 4 is a plain list of triangles, three indices each.
    meshes_ += ",\"mode\":4}]}";
    triangles_ += piece.triangles.size();
    return static_cast<long>(meshCount_++);
  }

  // `mesh` must be an index that addMesh returned, not its -1, which the cast would turn into a
  // huge number. x and y are in metres.
  void addNode(long mesh, double x, double y) {
    if (nodeCount_ > 0) nodes_ += ',';
    nodes_ += "{\"mesh\":";
    appendInteger(nodes_, static_cast<std::uint64_t>(mesh));
    // A node without a translation stays at the origin, so a zero one is left out.
    if (x != 0 || y != 0) {
      nodes_ += ",\"translation\":[";
      appendNumber(nodes_, x);
      nodes_ += ',';
      appendNumber(nodes_, y);
      nodes_ += ",0]";
    }
    nodes_ += '}';
    ++nodeCount_;
  }

  std::size_t meshCount() const { return meshCount_; }
  std::size_t triangles() const { return triangles_; }

  // The whole file; `materials` is the JSON array's content.
  void write(const std::string& materials,
             const std::function<void(std::string_view)>& sink) const {
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"glyphscene\"},\"scene\":0,";
    json += "\"scenes\":[{";
    // glTF allows no empty arrays, so each list is left out when it has no items. Without nodes
    // and meshes the result is a scene with nothing in it and no binary chunk.
    if (nodeCount_ > 0) {
      json += "\"nodes\":[";
      // No node has a parent, so the scene lists them all, 0 to nodeCount_ - 1.
      for (std::size_t i = 0; i < nodeCount_; ++i) {
        if (i > 0) json += ',';
        appendInteger(json, i);
      }
      json += ']';
    }
    json += "}]";
    if (nodeCount_ > 0) json += ",\"nodes\":[" + nodes_ + "]";
    if (meshCount_ > 0) {
      json += ",\"meshes\":[" + meshes_ + "],\"materials\":[" + materials + "]";
      json += ",\"accessors\":[" + accessors_ + "],\"bufferViews\":[" + views_ + "]";
      json += ",\"buffers\":[{\"byteLength\":";
      // addMesh pads after each mesh, so this is already a multiple of 4 and equals the length of
      // the binary chunk.
      appendInteger(json, bin_.size());
      json += "}]";
    }
    json += '}';
    // Must come before the lengths are taken, as the padding counts in both.
    padTo4(json, ' ');

    std::string head;
    // 12 bytes of file header, then 8 of chunk header before each chunk: 100 bytes of JSON and 44
    // of binary data make 12 + 8 + 100 + 8 + 44 = 172.
    const std::size_t total = 12 + 8 + json.size() + (bin_.empty() ? 0 : 8 + bin_.size());
    appendBytes(head, kMagic);
    appendBytes(head, std::uint32_t{2});
    appendBytes(head, static_cast<std::uint32_t>(total));
    appendBytes(head, static_cast<std::uint32_t>(json.size()));
    appendBytes(head, kJsonChunk);
    sink(head);
    sink(json);
    if (bin_.empty()) return;
    std::string binHead;
    appendBytes(binHead, static_cast<std::uint32_t>(bin_.size()));
    appendBytes(binHead, kBinChunk);
    sink(binHead);
    sink(bin_);
  }

 private:
  // Adds a buffer view over bytes [at, at + size) and an accessor on it;
  // the accessor's JSON is left open for its bounds.
  long addAccessor(std::size_t at, std::size_t size, int target, int componentType,
                   std::size_t count, const char* type) {
    // viewCount_ goes up only on return, so until then it is the index of the new view and
    // accessor, and above 0 when a comma must part them from earlier ones.
    if (viewCount_ > 0) views_ += ',';
    views_ += "{\"buffer\":0,\"byteOffset\":";
    appendInteger(views_, at);
    views_ += ",\"byteLength\":";
    appendInteger(views_, size);
    views_ += ",\"target\":";
    appendInteger(views_, static_cast<std::uint64_t>(target));
    views_ += '}';
    if (viewCount_ > 0) accessors_ += ',';
    accessors_ += "{\"bufferView\":";
    appendInteger(accessors_, viewCount_);
    accessors_ += ",\"componentType\":";
    appendInteger(accessors_, static_cast<std::uint64_t>(componentType));
    accessors_ += ",\"count\":";
    appendInteger(accessors_, count);
    accessors_ += ",\"type\":\"";
    accessors_ += type;
    accessors_ += '"';
    return static_cast<long>(viewCount_++);
  }

  // Closes the accessor object that addAccessor has just left open.
  void appendBounds(const std::array<float, 3>& low, const std::array<float, 3>& high) {
    accessors_ += ",\"min\":[";
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) accessors_ += ',';
      appendFloat(accessors_, low[i]);
    }
    accessors_ += "],\"max\":[";
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) accessors_ += ',';
      appendFloat(accessors_, high[i]);
    }
    accessors_ += "]}";
  }

  // Vertex and index bytes of all meshes, a multiple of 4 long between calls of addMesh.
  std::string bin_;
  // Items of the JSON arrays, parted by commas, without the brackets that write() puts round them.
  std::string accessors_, views_, meshes_, nodes_;
  std::size_t viewCount_ = 0, meshCount_ = 0, nodeCount_ = 0, triangles_ = 0;
};

// `name` goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters. Colour parts are clamped because glTF takes factors from 0 to 1 only; the fourth, 1,
// is full opacity.
void appendMaterial(std::string& json, const char* name, const Rgb& color, double roughness) {
  json += "{\"name\":\"";
  json += name;
  json += "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
  for (double part : {color.red, color.green, color.blue}) {
    appendNumber(json, std::clamp(part, 0.0, 1.0));
    json += ',';
  }
  json += "1],\"metallicFactor\":0,\"roughnessFactor\":";
  appendNumber(json, roughness);
  json += "}}";
}

}  // namespace

// `scene.model` must not be null. Meshes are built first and nodes second, so that a glyph placed
// a hundred times is stored once.
GlbReport writeGlb(const GlbScene& scene, const std::function<void(std::string_view)>& sink) {
  const TextModel& model = *scene.model;
  GlbBuilder builder;
  std::vector<long> meshOf(model.glyphs.size(), -1);
  std::vector<bool> used(model.glyphs.size(), false);
  for (const Placement& placement : model.placements) {
    // A placement whose glyph number is outside the model is passed over here and again when the
    // nodes are made.
    if (placement.glyph < used.size()) used[placement.glyph] = true;
  }
  for (std::uint32_t index = 0; index < model.glyphs.size(); ++index) {
    const std::vector<std::uint8_t>& lit = model.glyphs[index].lit;
    // A glyph without a lit pixel, such as a blank, keeps -1 in meshOf: its solid is not asked for
    // and its placements get no node.
    if (!used[index] || std::find(lit.begin(), lit.end(), 1) == lit.end()) continue;
    meshOf[index] = builder.addMesh(scene.glyphSolid(index), scene.layout, 0);
  }
  const bool plateShown = scene.plate != nullptr && !scene.plate->triangles.empty();
  // Taken before the plate adds its own mesh: it tells whether the text needs a material, and so
  // whether the plate's is 0 or 1.
  const std::size_t glyphMeshes = builder.meshCount();

  GlbReport report;
  for (const Placement& placement : model.placements) {
    if (placement.glyph >= meshOf.size() || meshOf[placement.glyph] < 0) continue;
    // Pixels to metres: x = 12 with pixels of 0.5 mm gives 12 * 0.5 / 1000 = 0.006.
    builder.addNode(meshOf[placement.glyph],
                    static_cast<double>(placement.x) * model.pixelMm / 1000,
                    static_cast<double>(placement.y) * model.pixelMm / 1000);
    ++report.characterNodes;
  }
  std::string materials;
  if (glyphMeshes > 0) appendMaterial(materials, "text", scene.textColor, 0.5);
  if (plateShown) {
    // The plate's material comes after the text's, if the text has one.
    const int material = glyphMeshes > 0 ? 1 : 0;
    if (!materials.empty()) materials += ',';
    appendMaterial(materials, "plate", scene.plateColor, 0.7);
    // plateShown has made sure of triangles, so addMesh returns an index here, never -1.
    builder.addNode(builder.addMesh(*scene.plate, scene.layout, material), 0, 0);
  }
  report.meshes = builder.meshCount();
  report.triangles = builder.triangles();
  builder.write(materials, sink);
  return report;
}

}  // namespace glyphray
