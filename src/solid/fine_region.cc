#include "solid/fine_region.h"

#include <stdexcept>

namespace glyphray {
namespace {

// Each pixel is three fine cells a side: [0, 1], [1, 7] and [7, 8] eighths,
// so that a post of [-1, 1] around a corner is two whole fine cells.
constexpr long kSubStart[3] = {0, 1, 7};

std::size_t at(long i, long j, long width) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(i);
}

// Directions of boundary edges, as bits of a grid vertex's outgoing set.
enum Direction { kRight = 0, kUp = 1, kLeft = 2, kDown = 3 };
constexpr long kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
// The cells left and right of an edge leaving grid vertex (gx, gy), as
// offsets from it.
constexpr long kLeftCell[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
constexpr long kRightCell[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {-1, -1}};

}  // namespace

FineRegion::FineRegion(const PixelBox& box)
    : box_(box),
      width_(box.x1 - box.x0 + 2),
      height_(box.y1 - box.y0 + 2),
      lit_(static_cast<std::size_t>(width_ * height_)),
      fineWidth_(3 * width_),
      fineHeight_(3 * height_) {
  if (box.empty()) throw std::invalid_argument("FineRegion: empty box");
}

void FineRegion::light(long x, long y) {
  lit_[at(x - box_.x0 + 1, y - box_.y0 + 1, width_)] = 1;
}

void FineRegion::lightGlyph(const GlyphPixels& glyph, long x, long y) {
  for (int row = 0; row < glyph.height; ++row) {
    for (int column = 0; column < glyph.width; ++column) {
      if (glyph.at(column, row)) light(x + glyph.left + column, y + glyph.top - 1 - row);
    }
  }
}

bool FineRegion::filled(long i, long j) const {
  if (i < 0 || j < 0 || i >= fineWidth_ || j >= fineHeight_) return false;
  return fine_[at(i, j, fineWidth_)] != 0;
}

long FineRegion::unitX(long gridLine) const {
  return 8 * (box_.x0 - 1 + gridLine / 3) + kSubStart[gridLine % 3];
}

long FineRegion::unitY(long gridLine) const {
  return 8 * (box_.y0 - 1 + gridLine / 3) + kSubStart[gridLine % 3];
}

void FineRegion::trace() {
  fine_.assign(static_cast<std::size_t>(fineWidth_ * fineHeight_), 0);
  for (long y = 0; y < height_; ++y) {
    for (long x = 0; x < width_; ++x) {
      if (!lit_[at(x, y, width_)]) continue;
      for (long j = 0; j < 3; ++j) {
        for (long i = 0; i < 3; ++i) fine_[at(3 * x + i, 3 * y + j, fineWidth_)] = 1;
      }
    }
  }
  // Posts on corners where two pixels meet diagonally and the other two
  // are unlit; the border pixels are never lit, so corners 1..n-1 suffice.
  connectors_ = 0;
  for (long y = 1; y < height_; ++y) {
    for (long x = 1; x < width_; ++x) {
      bool lowerLeft = lit_[at(x - 1, y - 1, width_)] != 0;
      bool lowerRight = lit_[at(x, y - 1, width_)] != 0;
      bool upperLeft = lit_[at(x - 1, y, width_)] != 0;
      bool upperRight = lit_[at(x, y, width_)] != 0;
      if ((lowerLeft && upperRight && !lowerRight && !upperLeft) ||
          (lowerRight && upperLeft && !lowerLeft && !upperRight)) {
        ++connectors_;
        for (long j : {3 * y - 1, 3 * y}) {
          for (long i : {3 * x - 1, 3 * x}) fine_[at(i, j, fineWidth_)] = 1;
        }
      }
    }
  }

  // Components: filled cells numbered from 0, empty ones from 0 with the
  // border's (the outside) first.
  std::vector<int> label(fine_.size(), -1);
  std::vector<std::array<long, 2>> stack;
  auto flood = [&](long i0, long j0, int id) {
    const std::uint8_t kind = fine_[at(i0, j0, fineWidth_)];
    label[at(i0, j0, fineWidth_)] = id;
    stack.push_back({i0, j0});
    while (!stack.empty()) {
      auto [i, j] = stack.back();
      stack.pop_back();
      for (const auto& step : kStep) {
        long ni = i + step[0], nj = j + step[1];
        if (ni < 0 || nj < 0 || ni >= fineWidth_ || nj >= fineHeight_) continue;
        std::size_t n = at(ni, nj, fineWidth_);
        if (label[n] >= 0 || fine_[n] != kind) continue;
        label[n] = id;
        stack.push_back({ni, nj});
      }
    }
  };
  solids_ = 0;
  gaps_ = 1;
  flood(0, 0, 0);
  for (long j = 0; j < fineHeight_; ++j) {
    for (long i = 0; i < fineWidth_; ++i) {
      std::size_t n = at(i, j, fineWidth_);
      if (label[n] >= 0) continue;
      flood(i, j, fine_[n] ? solids_++ : gaps_++);
    }
  }

  // Every side between a filled and an empty cell, directed with the
  // filled cell on its left, as a bit of its start vertex.
  const long gridWidth = fineWidth_ + 1;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(gridWidth * (fineHeight_ + 1)), 0);
  for (long j = 0; j < fineHeight_; ++j) {
    for (long i = 0; i < fineWidth_; ++i) {
      if (!filled(i, j)) continue;
      if (!filled(i, j - 1)) out[at(i, j, gridWidth)] |= 1 << kRight;
      if (!filled(i + 1, j)) out[at(i + 1, j, gridWidth)] |= 1 << kUp;
      if (!filled(i, j + 1)) out[at(i + 1, j + 1, gridWidth)] |= 1 << kLeft;
      if (!filled(i - 1, j)) out[at(i, j + 1, gridWidth)] |= 1 << kDown;
    }
  }

  rings_.clear();
  for (long gy = 0; gy <= fineHeight_; ++gy) {
    for (long gx = 0; gx <= fineWidth_; ++gx) {
      while (out[at(gx, gy, gridWidth)] != 0) {
        FineRing ring;
        std::uint8_t bits = out[at(gx, gy, gridWidth)];
        int direction = 0;
        while (!(bits & (1 << direction))) ++direction;
        ring.solid =
            label[at(gx + kLeftCell[direction][0], gy + kLeftCell[direction][1], fineWidth_)];
        ring.gap =
            label[at(gx + kRightCell[direction][0], gy + kRightCell[direction][1], fineWidth_)];
        long x = gx, y = gy;
        int previous = -1;
        long area2 = 0;
        // The start vertex may lie on a straight run: it is a corner only
        // if the ring turns there, which shows when the walk comes back.
        std::vector<UnitPoint> points;
        int firstDirection = direction;
        do {
          std::uint8_t& here = out[at(x, y, gridWidth)];
          if (previous >= 0) {
            // Only a vertex where two regions meet at a corner has two
            // ways on; the filled grid never has one, and turning right
            // would keep them apart if it did.
            int right = (previous + 3) % 4;
            direction = (here & (1 << right)) ? right : -1;
            for (int turn : {0, 1}) {
              int d = (previous + turn) % 4;
              if (direction < 0 && (here & (1 << d))) direction = d;
            }
            if (direction < 0) throw std::logic_error("FineRegion: open boundary");
            if (direction != previous) points.push_back({unitX(x), unitY(y)});
          }
          here = static_cast<std::uint8_t>(here & ~(1 << direction));
          long nx = x + kStep[direction][0], ny = y + kStep[direction][1];
          area2 += unitX(x) * unitY(ny) - unitX(nx) * unitY(y);
          x = nx, y = ny;
          previous = direction;
        } while (x != gx || y != gy);
        // Back at the start: a corner there unless the run goes straight on.
        if (firstDirection != previous) points.push_back({unitX(gx), unitY(gy)});
        ring.points = std::move(points);
        ring.outer = area2 > 0;
        rings_.push_back(std::move(ring));
      }
    }
  }
}

}  // namespace glyphray
