// Wavefront OBJ written as the pieces come: per piece an object line
// ("o text_1", "o plate_2"; numbered across the file), its vertices once
// each and its triangles as faces numbered across the file. Millimetres,
// Z up. Memory stays constant whatever the mesh's size.
#pragma once

#include <cstdint>
#include <string>

#include "platform/replacing_file.h"
#include "solid/mesh_piece.h"

namespace glyphray {

class ObjWriter : public MeshSink {
 public:
  // Writes the comment line that opens the file.
  explicit ObjWriter(ReplacingFile& file);

  void add(Part part, const MeshPiece& piece) override;

  // Writes out what is gathered: the file is then complete, ready for the
  // ReplacingFile's commit(). Throws ToolError when the file refuses it.
  void finish();

 private:
  void number(double value);
  void number(std::uint64_t value);

  ReplacingFile& file_;
  std::string buffer_;
  std::uint64_t vertices_ = 0;  // written so far
  std::uint64_t pieces_ = 0;
};

}  // namespace glyphray
