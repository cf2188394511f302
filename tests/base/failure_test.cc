/*
 * Pins the message text of each listed failure code, the shared fallback text for other numbers,
 * and the exception by which raiseFailure hands a code and its location to the catcher.
 */
#include "base/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphray {
namespace {

TEST(FailureMessageTest, EveryCodeHasItsFixedMessage) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {25, "Device fault"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      // Numbers without a text of their own.
      {0, "Unprintable error"},
      {7, "Unprintable error"},
      {77, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const Case& c : cases) {
    // The cast lets plain numbers through, so 7 or 255 can reach the fallback text just as 5
    // reaches its own.
    EXPECT_EQ(failureMessage(static_cast<FailureCode>(c.code)), c.message) << c.code;
  }
}

TEST(RaiseFailureTest, ThrowsTheCodeAndTheLocation) {
  const FailureLocation where{0x0104, 0x0001};
  try {
    raiseFailure(FailureCode::kIllegalFunctionCall, where);
    // Reached only if raiseFailure comes back without throwing. An exception of another type
    // passes the handler below and is reported by GoogleTest as a failure of this test.
    FAIL() << "raiseFailure returned";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    EXPECT_EQ(failure.where(), where);
  }
}

}  // namespace
}  // namespace glyphray
