// The model as a 3MF package for slicers: the text and the plate as two
// objects of one build, each in its own colour, in millimetres.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "export/part_colours.h"
#include "export/scratch_file.h"
#include "export/vertex_numbering.h"
#include "platform/replacing_file.h"
#include "solid/mesh_piece.h"

namespace glyphray {

// Takes the pieces one at a time and keeps none of them: their vertices and
// triangles go to scratch files beside the output as they come, numbered on
// from the pieces of the same part before them (vertices are never merged),
// and finish() writes the package from those. Memory stays that of one
// piece, whatever the length of the text.
class ThreeMfWriter final : public MeshSink {
 public:
  // Writes into `file` (its messages name the file's path), whose
  // commit() is the caller's: with the other outputs of a run, when all are
  // complete. `shareVertices`: a point the pieces of one part share is one
  // vertex of its object (see VertexNumbering), for pieces that meet along
  // edges.
  explicit ThreeMfWriter(ReplacingFile& file, PartColours colours = {}, bool shareVertices = false);

  // Throws ToolError for a piece no 3MF consumer could take: a triangle
  // naming a vertex the piece does not have or one vertex twice, a
  // coordinate that is not a finite number, or more vertices in one part
  // than 3MF can number.
  void add(Part part, const MeshPiece& piece) override;

  // Writes the package complete, ready for the file's commit(). A part that was
  // given no triangle is left out (a model without a plate has one object;
  // one without any triangle, an empty build). Throws ToolError; the
  // destination is then as it was. Called once; without it the destination
  // stays as it was.
  void finish();

 private:
  // One object of the model, as far as its pieces have come.
  struct Object {
    std::unique_ptr<ScratchFile> vertices;   // <vertex .../> lines
    std::unique_ptr<ScratchFile> triangles;  // <triangle .../> lines
    std::unique_ptr<VertexNumbering> numbering;
    std::uint64_t vertexCount = 0;
    std::uint64_t triangleCount = 0;
  };

  std::string path_;
  PartColours colours_;
  ReplacingFile& out_;
  bool shareVertices_;
  std::array<Object, 2> objects_;  // by Part
};

}  // namespace glyphray
