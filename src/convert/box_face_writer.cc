#include "convert/box_face_writer.h"

#include "output/failure.h"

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
};

namespace {

constexpr std::string_view kSuffix = " END_TRIANGLE";

const BoxFaceTemplates& boxFaceTemplates() {
  static const BoxFaceTemplates kTemplates;
  return kTemplates;
}

}  // namespace

BoxFaceWriter::BoxFaceWriter(TextChannel& scene) : templates_(boxFaceTemplates()), lines_(scene) {}

void BoxFaceWriter::triangle(const PreparedTemplate& tmpl, float x1, float y1, float x2, float y2,
                             float x3, float y3) {
  const TemplateValue corners[] = {TemplateValue::single(x1), TemplateValue::single(y1),
                                   TemplateValue::single(x2), TemplateValue::single(y2),
                                   TemplateValue::single(x3), TemplateValue::single(y3)};
  lines_.addLine(tmpl, corners, kSuffix, location::kFaceTemplate);
}

void BoxFaceWriter::frontAndBack(std::int16_t x, std::int16_t y) {
  const float left = static_cast<float>(x) - 0.5f;
  const float right = static_cast<float>(x) + 0.5f;
  const float bottom = static_cast<float>(y) - 0.5f;
  const float top = static_cast<float>(y) + 0.5f;
  triangle(templates_.front, left, bottom, right, top, right, bottom);
  triangle(templates_.front, left, bottom, right, top, left, top);
  triangle(templates_.back, left, bottom, right, top, right, bottom);
  triangle(templates_.back, left, bottom, right, top, left, top);
  lines_.flush();
}

void BoxFaceWriter::sidePair(std::int16_t x, std::int16_t y, float offset) {
  const float plane = static_cast<float>(x) + offset;
  const float bottom = static_cast<float>(y) - 0.5f;
  const float top = static_cast<float>(y) + 0.5f;
  triangle(templates_.sideFirst, plane, bottom, plane, top, plane, top);
  triangle(templates_.sideSecond, plane, bottom, plane, top, plane, bottom);
}

void BoxFaceWriter::upperPair(std::int16_t x, std::int16_t y) {
  levelPair(templates_.upperFirst, templates_.upperSecond, x, static_cast<float>(y) + 0.5f);
}

void BoxFaceWriter::lowerPair(std::int16_t x, std::int16_t y) {
  levelPair(templates_.lowerFirst, templates_.lowerSecond, x, static_cast<float>(y) - 0.5f);
}

void BoxFaceWriter::levelPair(const PreparedTemplate& first, const PreparedTemplate& second,
                              std::int16_t x, float plane) {
  const float left = static_cast<float>(x) - 0.5f;
  const float right = static_cast<float>(x) + 0.5f;
  triangle(first, left, plane, right, plane, left, plane);
  triangle(second, left, plane, right, plane, right, plane);
}

}  // namespace glyphray
