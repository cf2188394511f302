// The failure locations of the conversion's components and of the top
// level, fixed here in one place so that no two share a number.
#pragma once

#include <cstdint>

#include "base/failure.h"

namespace glyphray::location {

// Components.
inline constexpr std::uint16_t kRunDriver = 0x0101;
inline constexpr std::uint16_t kFontReader = 0x0102;
inline constexpr std::uint16_t kSceneWriter = 0x0103;
inline constexpr std::uint16_t kGlyphWalker = 0x0104;
inline constexpr std::uint16_t kBoxFaceWriter = 0x0105;
inline constexpr std::uint16_t kPreviewWriter = 0x0106;
inline constexpr std::uint16_t kConsoleReport = 0x0107;
// The top level keeps the number it had among the output components.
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
inline constexpr FailureLocation kOutOfMemory{kTermination, 0x0002};

}  // namespace glyphray::location
