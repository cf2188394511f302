// Binary STL written as the pieces come: an 80-byte header, the triangle
// count (32 bits), then per triangle its unit normal and three corners as
// 32-bit floats and two zero bytes, all little-endian. Memory stays
// constant whatever the mesh's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/scratch_file.h"
#include "platform/replacing_file.h"
#include "solid/mesh_piece.h"

namespace glyphray {

class StlWriter : public MeshSink {
 public:
  // Writes the header, with a count of 0 until finish().
  explicit StlWriter(ReplacingFile& file);

  void add(Part part, const MeshPiece& piece) override;

  // Writes out the triangles and puts their count into the header: the
  // file is then complete, ready for the ReplacingFile's commit(). Throws
  // ToolError when the file refuses it or the count passes 2^32 - 1.
  void finish();

  std::uint64_t triangles() const { return triangles_; }

 private:
  void drain();

  ReplacingFile& file_;
  std::unique_ptr<ScratchFile> scratch_;  // a device's or pipe's triangles
  std::string buffer_;
  std::uint64_t triangles_ = 0;
};

}  // namespace glyphray
