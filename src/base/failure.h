// Failure codes, their fixed messages and the one way a failure leaves the
// operation that met it.
//
// No component handles its own failures: it calls raiseFailure(), which
// throws a RunFailure that only the program's top level (termination.h)
// catches.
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
// failure report as CCCC:SSSS in upper-case hexadecimal. The numbers are
// fixed here, in one place, so that a report means the same in every run.
struct FailureLocation {
  std::uint16_t component;
  std::uint16_t step;
  friend bool operator==(FailureLocation, FailureLocation) = default;
};

namespace location {
// Components.
inline constexpr std::uint16_t kRunDriver = 0x0101;
inline constexpr std::uint16_t kFontReader = 0x0102;
inline constexpr std::uint16_t kSceneWriter = 0x0103;
inline constexpr std::uint16_t kGlyphWalker = 0x0104;
inline constexpr std::uint16_t kBoxFaceWriter = 0x0105;
inline constexpr std::uint16_t kPreviewWriter = 0x0106;
inline constexpr std::uint16_t kConsoleReport = 0x0107;
inline constexpr std::uint16_t kTemplateFormatter = 0x0201;
inline constexpr std::uint16_t kTextChannel = 0x0202;
inline constexpr std::uint16_t kTermination = 0x0203;

// Steps.
inline constexpr FailureLocation kOpenFontFile{kRunDriver, 0x0007};
inline constexpr FailureLocation kOpenSceneFile{kRunDriver, 0x0008};
inline constexpr FailureLocation kOpenPreviewFile{kRunDriver, 0x0009};
inline constexpr FailureLocation kReadFont{kFontReader, 0x0001};
inline constexpr FailureLocation kRowLength{kFontReader, 0x0002};
inline constexpr FailureLocation kScale{kSceneWriter, 0x0001};
inline constexpr FailureLocation kCommentText{kSceneWriter, 0x0002};
inline constexpr FailureLocation kSceneTemplate{kSceneWriter, 0x0003};
inline constexpr FailureLocation kTakeRowByte{kGlyphWalker, 0x0001};
inline constexpr FailureLocation kPrimitiveTemplate{kGlyphWalker, 0x0002};
inline constexpr FailureLocation kFaceTemplate{kBoxFaceWriter, 0x0001};
inline constexpr FailureLocation kReportTemplate{kConsoleReport, 0x0001};
inline constexpr FailureLocation kWriteFile{kTextChannel, 0x0001};
inline constexpr FailureLocation kCloseFile{kTextChannel, 0x0002};
inline constexpr FailureLocation kOutOfMemory{kTermination, 0x0002};
}  // namespace location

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
