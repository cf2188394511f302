/*
 * Puts hand-listed failure locations into a set keyed by component and step, so a pair that occurs
 * twice makes the second insertion report false.
 */
#include "convert/failure_locations.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "output/text_channel.h"

namespace glyphray {
namespace {

TEST(FailureLocationTest, EveryStepHasItsOwnLocation) {
  // A report must tell the steps apart, so no two may share a location.
  const FailureLocation steps[] = {
      location::kOpenFontFile,  location::kOpenSceneFile,  location::kOpenPreviewFile,
      location::kReadFont,      location::kScale,          location::kCommentText,
      location::kSceneTemplate, location::kTakeRowByte,    location::kPrimitiveTemplate,
      location::kFaceTemplate,  location::kReportTemplate, location::kWriteFile,
      location::kCloseFile,     location::kRowLength,      location::kOutOfMemory,
  };
  std::set<std::pair<int, int>> seen;
  for (const FailureLocation& step : steps) {
    // A location missing from the array above goes unchecked, so a new one has to be listed there
    // too. The message prints the clashing pair in hex.
    EXPECT_TRUE(seen.emplace(step.component, step.step).second)
        << std::hex << step.component << ":" << step.step;
  }
}

}  // namespace
}  // namespace glyphray
