#include "solid/solid_builder.h"

#include <gtest/gtest.h>

#include "solid/solid_test_support.h"

namespace glyphray {
namespace {

using namespace solid_test;

TEST(SolidBuilderTest, Smoke) {
  auto table = fontTable("/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz");
  ASSERT_TRUE(table);
  TextModel model = textModel(*table, printableAscii());
  CollectingSink sink;
  buildSolidText(model, SolidOptions{}, sink);
  EdgeReport report = checkEdges(sink.triangles);
  for (auto& p : report.problems) ADD_FAILURE() << p;
  auto lit = litPixels(model);
  EXPECT_EQ(report.parts, pixelGroups(lit));
  EXPECT_NEAR(
      volumeOf(sink.triangles),
      static_cast<double>(lit.size()) + static_cast<double>(diagonalContacts(lit)) * 2.0 / 64,
      1e-6);
  std::cout << sink.triangles.size() << " vs " << pixelFaceTriangles(lit) << "\n";
}

}  // namespace
}  // namespace glyphray
