#include "scene/pov_glyph_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_support.h"
#include "platform/replacing_file.h"
#include "scene/scene_test_support.h"
#include "scene/text_out.h"

namespace glyphray {
namespace {

// The include of `scene` read one way or the other.
std::string includeOf(const std::string& scene, SceneReading reading) {
  posix_test::TempDir dir;
  {
    ReplacingFile file(dir / "out.inc");
    TextOut out(file);
    PovIncludeWriter writer(out, "sample3.dat");
    readScene(scene, "sample3.dat", writer, reading);
    file.commit();
  }
  return posix_test::readFile(dir / "out.inc").value_or("");
}

TEST(PovIncludeWriterTest, BoxFacesReadTheQuickWayWriteAsTheGeneralWayWrites) {
  // Box face lines reach the writer by reference when read the quick way
  // and as whole primitives otherwise; the include must not show which.
  const std::string scene = scene_test::sampleScene(3);
  const std::string quick = includeOf(scene, SceneReading::kQuick);
  EXPECT_EQ(quick, includeOf(scene, SceneReading::kLineByLine));
  EXPECT_NE(quick.find("\n#declare Char_41 = object {  // {A}\n  union {\n"
                       "    triangle{<3.5,6.5,-0.5>,<3.5,7.5,0.5>,<3.5,7.5,-0.5>}\n"
                       "    triangle{<3.5,6.5,-0.5>,<3.5,7.5,0.5>,<3.5,6.5,0.5>}\n"),
            std::string::npos);
}

}  // namespace
}  // namespace glyphray
