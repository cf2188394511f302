#include "render/framing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glyphray {
namespace {

// Horizontal field of view: narrow enough that a long line of text keeps
// its letters alike from one end to the other.
constexpr double kAngle = 30;
// Part of the picture's half-width (and half-height) the box may take.
constexpr double kFill = 0.88;

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 scaled(const Vec3& a, double k) {
  return {a[0] * k, a[1] * k, a[2] * k};
}
Vec3 plus(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 unit(const Vec3& a) {
  return scaled(a, 1 / std::sqrt(dot(a, a)));
}

// The camera's own axes for a view direction, as POV-Ray builds them with
// the sky along +y.
struct Axes {
  Vec3 forward;
  Vec3 right;
  Vec3 up;
};
Axes axesOf(const Vec3& towardsCamera) {
  Axes axes;
  axes.forward = scaled(unit(towardsCamera), -1);
  axes.right = unit(cross({0, 1, 0}, axes.forward));
  axes.up = cross(axes.forward, axes.right);
  return axes;
}

}  // namespace

void Box3::add(const Vec3& point) {
  if (empty()) {
    low = high = point;
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    low[i] = std::min(low[i], point[i]);
    high[i] = std::max(high[i], point[i]);
  }
}

void Box3::add(const Box3& box) {
  if (box.empty()) return;
  add(box.low);
  add(box.high);
}

Vec3 viewDirection(ViewKind view) {
  switch (view) {
    case ViewKind::kFront:
      return {0, 0, -1};
    case ViewKind::kTop:
      return {0.15, 2.2, -1};
    case ViewKind::kAngle:
      break;
  }
  return {0.3, 0.42, -1};
}

CameraFrame frameBox(const Box3& box, double aspect, ViewKind view) {
  return frameBoxes({box}, aspect, view);
}

CameraFrame frameBoxes(const std::vector<Box3>& boxes, double aspect, ViewKind view) {
  const Vec3 back = unit(viewDirection(view));
  const Axes axes = axesOf(back);
  const double tanH = std::tan(kAngle / 2 * M_PI / 180) * kFill;
  const double tanV = tanH / aspect;

  std::vector<Vec3> corners;
  Box3 all;
  for (const Box3& box : boxes) {
    if (box.empty()) continue;
    all.add(box);
    for (int i = 0; i < 8; ++i) {
      corners.push_back({(i & 1) ? box.high[0] : box.low[0], (i & 2) ? box.high[1] : box.low[1],
                         (i & 4) ? box.high[2] : box.low[2]});
    }
  }
  Vec3 target = scaled(plus(all.low, all.high), 0.5);
  double distance = 0;
  // Perspective makes the near end of the box look larger than the far
  // one, so its picture is not centred on its middle; a few rounds of
  // moving the camera sideways by the picture's off-centre part settle it.
  for (int round = 0; round < 8; ++round) {
    distance = 1e-6;
    for (const Vec3& corner : corners) {
      Vec3 q = minus(corner, target);
      double depth = dot(q, axes.forward);
      distance = std::max(distance, std::fabs(dot(q, axes.right)) / tanH - depth);
      distance = std::max(distance, std::fabs(dot(q, axes.up)) / tanV - depth);
    }
    double lowR = 1e9, highR = -1e9, lowU = 1e9, highU = -1e9;
    for (const Vec3& corner : corners) {
      Vec3 q = minus(corner, target);
      double depth = distance + dot(q, axes.forward);
      lowR = std::min(lowR, dot(q, axes.right) / depth);
      highR = std::max(highR, dot(q, axes.right) / depth);
      lowU = std::min(lowU, dot(q, axes.up) / depth);
      highU = std::max(highU, dot(q, axes.up) / depth);
    }
    target = plus(target, plus(scaled(axes.right, (lowR + highR) / 2 * distance),
                               scaled(axes.up, (lowU + highU) / 2 * distance)));
  }
  CameraFrame frame;
  frame.lookAt = target;
  frame.location = plus(target, scaled(back, distance));
  frame.angle = kAngle;
  return frame;
}

double pixelsAcross(const CameraFrame& frame, PictureSize size, const Vec3& at, double length) {
  const Axes axes = axesOf(minus(frame.location, frame.lookAt));
  const double halfWidth = std::tan(frame.angle / 2 * M_PI / 180);
  auto across = [&](const Vec3& point) {
    Vec3 q = minus(point, frame.location);
    return dot(q, axes.right) / dot(q, axes.forward) / halfWidth * size.width / 2;
  };
  const Vec3 from = {at[0] - length / 2, at[1], at[2]};
  const Vec3 to = {at[0] + length / 2, at[1], at[2]};
  return std::fabs(across(to) - across(from));
}

std::optional<std::string> legibilityWarning(double pixelsPerCharacter, PictureSize size) {
  if (pixelsPerCharacter >= kLegiblePixels) return std::nullopt;
  char text[300];
  std::snprintf(text, sizeof text,
                "the text is too long to read in a %d x %d picture: each character is about %.2g "
                "pixels wide; break it into lines with --wrap, or make the picture wider",
                size.width, size.height, pixelsPerCharacter);
  return std::string(text);
}

}  // namespace glyphray
