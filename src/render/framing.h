// Where the camera stands: a POV-Ray camera that shows a box whole,
// centred and as large as a margin allows, from one of the views a picture
// may take. Scene units, y up, the text facing -z.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "render/looks.h"

namespace glyphray {

using Vec3 = std::array<double, 3>;

// An axis-aligned box in scene units; empty until a point is added.
struct Box3 {
  Vec3 low{1, 1, 1};
  Vec3 high{-1, -1, -1};
  bool empty() const { return low[0] > high[0]; }
  void add(const Vec3& point);
  void add(const Box3& box);
};

struct CameraFrame {
  Vec3 location{};
  Vec3 lookAt{};
  double angle = 0;  // horizontal field of view, degrees
};

struct PictureSize {
  int width = 800;
  int height = 300;
};

// From the middle of the text towards the camera, not of unit length:
// straight in front (front), in front a little from the right and from
// above (angle), or steeply from above (top), always from the -z side so
// that the letters read.
Vec3 viewDirection(ViewKind view);

// A camera looking at `box` along `view`, as close as it can while every
// corner of the box stays inside the picture of aspect `width / height`
// with a margin around it, the box's picture centred. A box without extent
// in some direction is fine; an empty one is not (frame something).
CameraFrame frameBox(const Box3& box, double aspect, ViewKind view = ViewKind::kAngle);

// The same for several boxes at once (a text's lines, its plate): every
// corner of every box inside the picture, their picture centred. Lines of
// different lengths frame tighter this way than their common box would,
// whose empty corners would count. Empty boxes are passed over; at least
// one must have a point.
CameraFrame frameBoxes(const std::vector<Box3>& boxes, double aspect,
                       ViewKind view = ViewKind::kAngle);

// How many picture pixels across a length of `length` scene units looks,
// laid along x at `at`, in a picture of `size` taken by `frame`.
double pixelsAcross(const CameraFrame& frame, PictureSize size, const Vec3& at, double length);

// Characters narrower than this many picture pixels no longer read.
inline constexpr double kLegiblePixels = 6;

// The warning for a text whose characters come out `pixelsPerCharacter`
// wide in the picture, when that is too narrow to read; nothing otherwise.
std::optional<std::string> legibilityWarning(double pixelsPerCharacter, PictureSize size);

}  // namespace glyphray
