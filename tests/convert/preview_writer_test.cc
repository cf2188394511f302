#include "convert/preview_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/failure_locations.h"
#include "output/open_files.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

// The walk's use of the writer (cells, rows, surplus "#") is tested with
// the walk; here the lines the writer makes on its own.
TEST(PreviewWriterTest, CommentLineAndDashLine) {
  MemoryFileSystem fs;
  OpenFiles files(fs);
  PreviewWriter preview(files.openOutput("P.deb", location::kOpenPreviewFile));
  preview.startGlyph("{A}");
  preview.litCell();
  preview.unlitCell();
  preview.endRow();
  preview.endGlyph(5);
  preview.startGlyph("");  // a code without a character: an empty first line
  preview.endGlyph(0);     // no dashes at all
  preview.startGlyph("{right-curly}");
  preview.endGlyph(255);
  files.closeAllFiles();
  EXPECT_EQ(*fs.contents("P.deb"),
            crlfLines({"{A}", "# ", "-----", "", "", "{right-curly}", std::string(255, '-')}));
}

}  // namespace
}  // namespace glyphray
