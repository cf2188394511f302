// The cost of rendering the program's hottest lines: the box-face line (six
// "###.#" singles), written for every face of every lit pixel in box mode,
// and the sphere line (two "##" 16-bit integers); next to snprintf writing
// the same box-face text with "%5.1f", the yardstick the formatter must beat
// by at least three times.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/template_formatter.h"

namespace glyphray {
namespace {

constexpr char kBoxFace[] =
    "    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>";
constexpr char kBoxFacePrintf[] =
    "    {F}   TRIANGLE <%5.1f %5.1f -0.5> <%5.1f %5.1f -0.5> <%5.1f %5.1f -0.5>";
constexpr char kSphere[] = "          SPHERE <## ## 0> 0.5";

// The corners of the front faces of a 16 x 16 glyph, pixel by pixel: the
// coordinates a box-mode run feeds the line.
std::vector<std::array<float, 6>> boxFaceCorners() {
  std::vector<std::array<float, 6>> corners;
  for (int y = 15; y >= 0; --y) {
    for (int x = 1; x <= 16; ++x) {
      const float left = static_cast<float>(x) - 0.5f;
      const float right = static_cast<float>(x) + 0.5f;
      const float bottom = static_cast<float>(y) - 0.5f;
      const float top = static_cast<float>(y) + 0.5f;
      corners.push_back({left, top, right, top, right, bottom});
      corners.push_back({left, top, left, bottom, right, bottom});
    }
  }
  return corners;
}

std::vector<std::array<TemplateValue, 6>> boxFaceValues() {
  std::vector<std::array<TemplateValue, 6>> lines;
  for (const auto& c : boxFaceCorners()) {
    std::array<TemplateValue, 6> line;
    for (std::size_t i = 0; i < 6; ++i) line[i] = TemplateValue::single(c[i]);
    lines.push_back(line);
  }
  return lines;
}

void BM_BoxFaceLine_Glyphray(benchmark::State& state) {
  static const PreparedTemplate kTemplate(kBoxFace);
  const auto lines = boxFaceValues();
  std::string out;
  out.reserve(256);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    format(kTemplate, lines[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxFaceLine_Glyphray);

void BM_BoxFaceLine_Snprintf(benchmark::State& state) {
  const auto lines = boxFaceCorners();
  char out[256];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& c = lines[i];
    std::snprintf(out, sizeof out, kBoxFacePrintf, static_cast<double>(c[0]),
                  static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]),
                  static_cast<double>(c[4]), static_cast<double>(c[5]));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxFaceLine_Snprintf);

// The same lines as the box-mode writer renders them: values in halves,
// straight into a block.
void BM_BoxFaceLine_InPlace(benchmark::State& state) {
  static const PreparedTemplate kTemplate(kBoxFace);
  std::vector<std::array<std::int32_t, 6>> lines;
  for (const auto& c : boxFaceCorners()) {
    std::array<std::int32_t, 6> line;
    for (std::size_t i = 0; i < 6; ++i) line[i] = static_cast<std::int32_t>(2 * c[i]);
    lines.push_back(line);
  }
  char block[512];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = kTemplate.fillTabled(lines[i], block);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxFaceLine_InPlace);

// The same line from the template text, scanned anew on every call.
void BM_BoxFaceLine_GlyphrayUnprepared(benchmark::State& state) {
  const auto lines = boxFaceValues();
  std::string out;
  out.reserve(256);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    format(kBoxFace, lines[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
}
BENCHMARK(BM_BoxFaceLine_GlyphrayUnprepared);

void BM_SphereLine_Glyphray(benchmark::State& state) {
  static const PreparedTemplate kTemplate(kSphere);
  std::vector<std::array<TemplateValue, 2>> lines;
  for (int y = 15; y >= 0; --y) {
    for (int x = 1; x <= 16; ++x) {
      lines.push_back({TemplateValue::int16(static_cast<std::int16_t>(x)),
                       TemplateValue::int16(static_cast<std::int16_t>(y))});
    }
  }
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    format(kTemplate, lines[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereLine_Glyphray);

// A scale line: three doubles that take the general digit path.
void BM_ScaleLine_Glyphray(benchmark::State& state) {
  static const PreparedTemplate kTemplate("       SCALE <#.####### #.####### #.#######>");
  std::vector<std::array<TemplateValue, 3>> lines;
  for (int n = 1; n <= 64; ++n) {
    const TemplateValue v = TemplateValue::dbl(10.0 / n);
    lines.push_back({v, v, v});
  }
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    format(kTemplate, lines[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    if (++i == lines.size()) i = 0;
  }
}
BENCHMARK(BM_ScaleLine_Glyphray);

// Both ways give the same text for these values: otherwise the comparison
// would mean nothing.
const bool kSameText = [] {
  const PreparedTemplate tmpl(kBoxFace);
  const auto corners = boxFaceCorners();
  const auto values = boxFaceValues();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    std::string ours;
    format(tmpl, values[i], ours);
    const auto& c = corners[i];
    char theirs[256];
    std::snprintf(theirs, sizeof theirs, kBoxFacePrintf, static_cast<double>(c[0]),
                  static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]),
                  static_cast<double>(c[4]), static_cast<double>(c[5]));
    if (ours != theirs) {
      std::fprintf(stderr, "box-face texts differ:\n%s\n%s\n", ours.c_str(), theirs);
      std::abort();
    }
  }
  return true;
}();

}  // namespace
}  // namespace glyphray
