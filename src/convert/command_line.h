// The command tail: the program's one setting. It chooses the primitive
// every lit pixel becomes and names the font file.
//
//   [-D?]NAME     an optional "-", one digit D (the mode), one character
//                 that is dropped whatever it is, then the font file's name
//
// The outputs are named after the font file's base name, the text before
// its first ".", with ".dat" (scene) and ".deb" (preview).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/pixel.h"

namespace glyphray {

// What a command tail asks for. Only a tail that is exactly "--help" or
// "--version", as typed (before normalisation), is one of the two requests;
// anything else is a conversion by the rules below, so "--HELP" or
// "--help x" still names a font.
enum class TailRequest {
  kConvert,
  kHelp,     // the title line and the usage text
  kVersion,  // the title line alone
};
TailRequest tailRequestOf(std::string_view rawTail);

// The tail as the program sees it: leading blanks (code 32 only) skipped,
// cut at the first CR or NUL, "a" to "z" upper-cased; nothing else changes.
std::string normaliseCommandTail(std::string_view raw);

struct ParsedTail {
  // The option's digit, 0 to 9; 0 without an option or without a digit.
  // Values above 3 are the driver's to turn into Spheres.
  std::int16_t mode = 0;
  // May be empty, which asks for the usage text.
  std::string fileName;
};

// Splits a normalised tail into the mode and the font file's name. With a
// leading "-" only the second character is looked at and the third is
// dropped: "-3ROMAN" names "OMAN".
ParsedTail parseCommandTail(std::string_view tail);

// The mode a parsed option number stands for: above 3 means Spheres.
PixelMode pixelModeOf(std::int16_t mode);

struct SplitName {
  std::string baseName;   // before the first "."; possibly empty
  std::string extension;  // from the first "." on, dot included; ".fnt" when none
};

// Splits at the first "." from the left, wherever it stands (even in a
// directory part). An extension that is only "." stays ".".
SplitName splitFileName(std::string_view fileName);

// The console line a run in `mode` begins its work with.
std::string_view generatingLine(PixelMode mode);

// The six lines of the usage text, the first one empty.
inline constexpr std::string_view kUsageText[] = {
    "",
    "Usage:  GLYPHRAY [-123] filename[.fnt]",
    "          -0 = Generate pixels as Spheres ",
    "          -1 = Generate pixels as Squares ",
    "          -2 = Generate pixels as Dots    ",
    "          -3 = Generate pixels as Boxes   ",
};

}  // namespace glyphray
