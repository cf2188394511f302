// Shared by glyphscene's end-to-end tests: running the programs, and
// reading what they write with readers of the tests' own (PNG pixels, STL
// triangles, admesh's report).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_support.h"
#include "render/render_test_support.h"
#include "scene/mesh_test_support.h"

namespace glyphray::scene_test {

using posix_test::TempDir;
using RunResult = posix_test::ProgramRun;

// Runs `program` with `args` in `directory`; `path` replaces PATH when set.
// glyphray reads a byte per character from a standard input that is not a
// terminal, and goes on while it gets bytes other than ESC: /dev/zero.
inline RunResult runIn(const std::string& directory, const std::string& program,
                       const std::vector<std::string>& args, const std::string* path = nullptr) {
  posix_test::ProgramOptions options;
  options.program = program;
  options.args = args;
  options.directory = directory;
  options.input = "/dev/zero";
  if (path != nullptr) options.path = *path;
  return posix_test::runProgram(options);
}

inline RunResult glyphscene(const TempDir& dir, const std::vector<std::string>& args,
                            const std::string* path = nullptr) {
  return runIn(dir.path(), GLYPHSCENE_BINARY, args, path);
}

// Pictures are read by the render tests' own PNG reader.
using Image = render_test::Picture;
using render_test::decodePng;

// The first and last picture columns holding text-coloured (red) pixels,
// as parts of the width; {-1, -1} when there are none.
inline std::pair<double, double> redSpan(const Image& image) {
  int first = -1, last = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (p[0] > 60 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
    }
  }
  if (first < 0) return {-1, -1};
  return {static_cast<double>(first) / image.width, static_cast<double>(last + 1) / image.width};
}

// admesh's report on an STL file, as name-value pairs.
inline std::map<std::string, double> admesh(const TempDir& dir, const std::string& stl) {
  RunResult run = runIn(dir.path(), "/usr/bin/admesh", {stl});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, double> report;
  // Lines of "Name : value" items, one or two to a line.
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(start, end - start);
    start = end + 1;
    std::size_t at = 0;
    for (std::size_t colon; (colon = line.find(':', at)) != std::string::npos;) {
      std::string name = line.substr(at, colon - at);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      char* after = nullptr;
      const char* value = line.c_str() + colon + 1;
      const double number = std::strtod(value, &after);
      if (after == value) break;
      report[name] = number;
      at = static_cast<std::size_t>(after - line.c_str());
    }
  }
  return report;
}

inline std::vector<scene_test::Triangle> stlTriangles(const std::string& stl) {
  std::vector<scene_test::Triangle> out;
  std::uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    scene_test::Triangle t;
    for (std::size_t c = 0; c < 3; ++c) {
      float v[3];
      std::memcpy(v, stl.data() + 84 + 50 * i + 12 + 12 * c, 12);
      t[c] = {v[0], v[1], v[2]};
    }
    out.push_back(t);
  }
  return out;
}

// The lit pixels of `text` set in an 8-pixel-wide .fnt font (`fnt`, one
// byte a row), and how many of its corners two pixels meet at alone: each
// gets a post a quarter pixel wide, of which 1/32 of a pixel's area lies
// outside the two pixels.
inline std::pair<long, long> pixelsAndPosts(const std::string& fnt, const std::string& text) {
  const int first = static_cast<unsigned char>(fnt[3]);
  const int height = static_cast<unsigned char>(fnt[5]);
  const int width = 8 * static_cast<int>(text.size());
  auto lit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const int code = static_cast<unsigned char>(text[static_cast<std::size_t>(x / 8)]);
    const std::size_t at = 7 + static_cast<std::size_t>((code - first) * height + y);
    return ((static_cast<unsigned char>(fnt[at]) >> (7 - x % 8)) & 1) != 0;
  };
  long pixels = 0, posts = 0;
  for (int y = -1; y < height; ++y) {
    for (int x = -1; x < width; ++x) {
      pixels += lit(x, y) ? 1 : 0;
      const bool a = lit(x, y), b = lit(x + 1, y), c = lit(x, y + 1), d = lit(x + 1, y + 1);
      if ((a && d && !b && !c) || (b && c && !a && !d)) ++posts;
    }
  }
  return {pixels, posts};
}

// How often `needle` stands in `text`.
inline std::size_t countOf(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// The lines of a text ending in LF, without their line ends.
inline std::vector<std::string> linesOfText(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace glyphray::scene_test
