// Failure codes, their fixed messages and the one way a failure leaves the
// operation that met it.
//
// No component handles its own failures: it calls raiseFailure(), which
// throws a RunFailure that only the program's top level (termination.h)
// catches (convert/termination.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace glyphray {

// The closed set of codes a run can end with. Each has one fixed message.
enum class FailureCode : std::uint8_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceFault = 25,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The message of `code`; "Unprintable error" for a number without a text.
std::string_view failureMessage(FailureCode code);

// Where a failure arose: the component and the step within it. Shown in the
// failure report as CCCC:SSSS in upper-case hexadecimal. Each component
// fixes its numbers beside it (convert/failure_locations.h,
// output/text_channel.h), so that a report means the same in every run:
// 0x01nn the conversion's components, 0x02nn the output layer's and the
// top level's.
struct FailureLocation {
  std::uint16_t component;
  std::uint16_t step;
  friend bool operator==(FailureLocation, FailureLocation) = default;
};

// A failure on its way to the top level.
class RunFailure {
 public:
  RunFailure(FailureCode code, FailureLocation where) : code_(code), where_(where) {}
  FailureCode code() const { return code_; }
  FailureLocation where() const { return where_; }

 private:
  FailureCode code_;
  FailureLocation where_;
};

// Ends the operation in progress: throws RunFailure{code, where}.
[[noreturn]] void raiseFailure(FailureCode code, FailureLocation where);

}  // namespace glyphray
