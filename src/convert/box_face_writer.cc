#include "convert/box_face_writer.h"

#include "convert/failure_locations.h"
#include "convert/pixel.h"

namespace glyphray {

// Every face is two triangles; each line carries the x, y of the three
// corners, the z of each corner standing in the template as text. The tag
// names the face: {F}ront z = -0.5, {B}ack z = 0.5, {l} side, {t} upper,
// {b} lower.
struct BoxFaceTemplates {
  PreparedTemplate front{
      "    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"};
  PreparedTemplate back{
      "    {B}   TRIANGLE <###.# ###.#  0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"};
  PreparedTemplate sideFirst{
      "    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.# -0.5>"};
  PreparedTemplate sideSecond{
      "    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"};
  PreparedTemplate upperFirst{
      "    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"};
  PreparedTemplate upperSecond{
      "    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"};
  PreparedTemplate lowerFirst{
      "    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"};
  PreparedTemplate lowerSecond{
      "    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"};
  // Every triangle line ends the same way.
  LineEnding ending{" END_TRIANGLE"};
};

namespace {

const BoxFaceTemplates& boxFaceTemplates() {
  static const BoxFaceTemplates kTemplates;
  return kTemplates;
}

}  // namespace

BoxFaceWriter::BoxFaceWriter(TextChannel& scene) : templates_(boxFaceTemplates()), lines_(scene) {}

void BoxFaceWriter::triangle(const PreparedTemplate& tmpl, std::int32_t x1, std::int32_t y1,
                             std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
  // The corners are singles: x - 0.5 and the like, exact in halves.
  const std::int32_t corners[] = {x1, y1, x2, y2, x3, y3};
  lines_.writeLine(tmpl, corners, TemplateValue::Kind::kSingle, templates_.ending,
                   location::kFaceTemplate);
}

void BoxFaceWriter::frontAndBack(std::int16_t x, std::int16_t y) {
  const Cell c = cellOf(x, y);
  triangle(templates_.front, c.left, c.bottom, c.right, c.top, c.right, c.bottom);
  triangle(templates_.front, c.left, c.bottom, c.right, c.top, c.left, c.top);
  triangle(templates_.back, c.left, c.bottom, c.right, c.top, c.right, c.bottom);
  triangle(templates_.back, c.left, c.bottom, c.right, c.top, c.left, c.top);
}

void BoxFaceWriter::sidePair(std::int16_t x, std::int16_t y, std::int32_t offset) {
  const std::int32_t plane = inHalves(x) + offset;
  const Cell c = cellOf(x, y);
  triangle(templates_.sideFirst, plane, c.bottom, plane, c.top, plane, c.top);
  triangle(templates_.sideSecond, plane, c.bottom, plane, c.top, plane, c.bottom);
}

void BoxFaceWriter::upperPair(std::int16_t x, std::int16_t y) {
  const Cell c = cellOf(x, y);
  levelPair(templates_.upperFirst, templates_.upperSecond, c, c.top);
}

void BoxFaceWriter::lowerPair(std::int16_t x, std::int16_t y) {
  const Cell c = cellOf(x, y);
  levelPair(templates_.lowerFirst, templates_.lowerSecond, c, c.bottom);
}

void BoxFaceWriter::levelPair(const PreparedTemplate& first, const PreparedTemplate& second,
                              const Cell& c, std::int32_t plane) {
  triangle(first, c.left, plane, c.right, plane, c.left, plane);
  triangle(second, c.left, plane, c.right, plane, c.right, plane);
}

}  // namespace glyphray
