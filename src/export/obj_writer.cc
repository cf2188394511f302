/*
 * Turns pieces into OBJ text in one buffer, which goes to the file whenever it reaches kDrainAt.
 * For each piece add() writes the vertices that VertexNumbering reports as new and then faces by
 * the numbers it gave, so vertices must stay in that order. finish() writes the rest and comes
 * last.
 */
#include "export/obj_writer.h"

#include <charconv>

namespace glyphray {
namespace {

constexpr std::size_t kDrainAt = 1 << 20;

}  // namespace

ObjWriter::ObjWriter(ReplacingFile& file, bool shareVertices)
    : file_(file), vertices_(shareVertices) {
  // The extra room is for the line that takes the buffer past the limit.
  buffer_.reserve(kDrainAt + 256);
  buffer_ += "# Wavefront OBJ made by glyphscene, millimetres, Z up\n";
}

void ObjWriter::number(double value) {
  char digits[32];
  // Shortest form that reads back as the same double; -0 as 0.
  auto result = std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0 : value);
  buffer_.append(digits, result.ptr);
}

void ObjWriter::number(std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, result.ptr);
}

void ObjWriter::add(Part part, const MeshPiece& piece) {
  if (piece.triangles.empty()) return;
  buffer_ += part == Part::kPlate ? "o plate_" : "o text_";
  number(++pieces_);
  buffer_ += '\n';
  const std::vector<std::uint64_t> numbers = vertices_.number(piece, fresh_);
  for (const Point3& p : fresh_) {
    buffer_ += 'v';
    for (double x : p) {
      buffer_ += ' ';
      number(x);
    }
    buffer_ += '\n';
    if (buffer_.size() >= kDrainAt) file_.write(buffer_), buffer_.clear();
  }
  for (const auto& t : piece.triangles) {
    buffer_ += 'f';
    for (std::uint32_t corner : t) {
      buffer_ += ' ';
      // OBJ counts vertices from 1, VertexNumbering from 0: number 0 is written as 1.
      number(numbers[corner] + 1);
    }
    buffer_ += '\n';
    if (buffer_.size() >= kDrainAt) file_.write(buffer_), buffer_.clear();
  }
}

void ObjWriter::finish() {
  file_.write(buffer_);
  buffer_.clear();
}

}  // namespace glyphray
