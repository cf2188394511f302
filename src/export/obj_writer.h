// Wavefront OBJ written as the pieces come: per piece an object line
// ("o text_1", "o plate_2"; numbered across the file), its vertices once
// each and its triangles as faces numbered across the file. Millimetres,
// Z up. Memory stays constant whatever the mesh's size.
#pragma once

#include <cstdint>
#include <string>

#include "export/vertex_numbering.h"
#include "platform/replacing_file.h"
#include "solid/mesh_piece.h"

namespace glyphray {

class ObjWriter : public MeshSink {
 public:
  // Writes the comment line that opens the file. `shareVertices`: a point
  // that pieces share is one vertex (see VertexNumbering), for pieces that
  // meet along edges.
  explicit ObjWriter(ReplacingFile& file, bool shareVertices = false);

  void add(Part part, const MeshPiece& piece) override;

  // Writes out what is gathered: the file is then complete, ready for the
  // ReplacingFile's commit(). Throws ToolError when the file refuses it.
  void finish();

 private:
  void number(double value);
  void number(std::uint64_t value);

  ReplacingFile& file_;
  std::string buffer_;
  VertexNumbering vertices_;
  std::vector<Point3> fresh_;
  std::uint64_t pieces_ = 0;
};

}  // namespace glyphray
