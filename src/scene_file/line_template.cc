/*
 * Holds the exact text of the lines the reader accepts and the shape test for triangle pairs. A
 * match yields only the numbers in the # fields, so the box table keeps the fixed z values beside
 * each pattern. For triangles, the reader then doubles the corner x and y values into integers and
 * passes them to unitSquareShape().
 */
#include "scene_file/line_template.h"

namespace glyphray {

const LineTemplate kSphereLine("          SPHERE <## ## 0> 0.5 END_SPHERE");
const LineTemplate kSquareLine(
    "          TRIANGLE <###.# ###.# 0> <###.# ###.# 0> <###.# ###.# 0> END_TRIANGLE");
const LineTemplate kDotScaleFirstLine(
    "          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<## ## 0> END_QUADRIC");
const LineTemplate kDotTranslateFirstLine(
    "          QUADRIC Sphere TRANSLATE<## ## 0> SCALE<0.5 0.5 0.01> END_QUADRIC");
const LineTemplate kScaleLine("       SCALE <#.####### #.####### #.#######>");
const LineTemplate kSizesLine("{                     X-size=### , Y-size=### , ### bytes/char }");

// The order of the entries matters to Reader::readBoxFace(), which turns a line's tag into an
// index: F is 0, B is 1, l starts at 2, t at 4 and b at 6.
const std::array<BoxTemplate, 8>& boxTemplates() {
  static const std::array<BoxTemplate, 8> templates = {{
      {BoxFace::kFront,
       false,
       LineTemplate("    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kBack,
       false,
       LineTemplate("    {B}   TRIANGLE <###.# ###.#  0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kPlusHalf, kPlusHalf}},
      {BoxFace::kSide,
       false,
       LineTemplate("    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kPlusHalf, kMinusHalf}},
      {BoxFace::kSide,
       true,
       LineTemplate("    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kPlusHalf, kPlusHalf}},
      {BoxFace::kUpper,
       false,
       LineTemplate("    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kUpper,
       true,
       LineTemplate("    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kPlusHalf}},
      {BoxFace::kLower,
       false,
       LineTemplate("    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kLower,
       true,
       LineTemplate("    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kPlusHalf}},
  }};
  return templates;
}

bool unitSquareShape(BoxFace face, bool second, const int* h) {
  // Offsets of corners 2 and 3 from corner 1, in halves.
  const int dx1 = h[2] - h[0], dy1 = h[3] - h[1], dx2 = h[4] - h[0], dy2 = h[5] - h[1];
  // Corners (0.5 0.5), (1.5 1.5), (1.5 0.5) give h = 1 1 3 3 3 1, so the offsets are 2 2 and 2 0:
  // a first triangle. With (0.5 1.5) as the third corner they are 2 2 and 0 2: a second.
  if (face == BoxFace::kNone || face == BoxFace::kFront || face == BoxFace::kBack) {
    return dx1 == 2 && dy1 == 2 && (second ? (dx2 == 0 && dy2 == 2) : (dx2 == 2 && dy2 == 0));
  }
  // A side face keeps one x, so the third corner's y tells its triangles apart; upper and lower
  // faces keep one y and use x in the same way.
  if (face == BoxFace::kSide) return dx1 == 0 && dy1 == 2 && dx2 == 0 && dy2 == (second ? 0 : 2);
  return dx1 == 2 && dy1 == 0 && dy2 == 0 && dx2 == (second ? 2 : 0);
}

}  // namespace glyphray
