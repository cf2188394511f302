/*
 * Keeps a failure's text apart from its throwing: the exception carries just the code and the
 * place, and the message is looked up from the code.
 */
#include "base/failure.h"

namespace glyphray {

// Without a default label, a compiler that checks enum switches can point out a new code lacking a
// message. A number cast to FailureCode, such as 7, matches no case and reaches the last return.
std::string_view failureMessage(FailureCode code) {
  // clang-format off
  switch (code) {
    case FailureCode::kIllegalFunctionCall: return "Illegal function call";
    case FailureCode::kOverflow: return "Overflow";
    case FailureCode::kDivisionByZero: return "Division by zero";
    case FailureCode::kTypeMismatch: return "Type mismatch";
    case FailureCode::kDeviceFault: return "Device fault";
    case FailureCode::kFileAlreadyOpen: return "File already open";
    case FailureCode::kDeviceIoError: return "Device I/O error";
    case FailureCode::kDiskFull: return "Disk full";
    case FailureCode::kBadFileName: return "Bad file name";
    case FailureCode::kTooManyFiles: return "Too many files";
    case FailureCode::kDeviceUnavailable: return "Device unavailable";
    case FailureCode::kPermissionDenied: return "Permission denied";
    case FailureCode::kDiskNotReady: return "Disk not ready";
    case FailureCode::kDiskMediaError: return "Disk-media error";
    case FailureCode::kPathFileAccessError: return "Path/File access error";
    case FailureCode::kPathNotFound: return "Path not found";
  }
  // clang-format on
  return "Unprintable error";
}

// RunFailure does not derive from std::exception, so a handler for that type lets it pass.
void raiseFailure(FailureCode code, FailureLocation where) {
  throw RunFailure(code, where);
}

}  // namespace glyphray
