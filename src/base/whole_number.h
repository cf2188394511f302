// The one strict reading of a number given on a command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glyphray {

// `text` as a whole number from `min` to `max`, or nothing. Only decimal
// digits are taken: no blanks before or after, no '+', no '-' unless `min`
// is negative (the option allows negatives), no "0x", no empty text; a
// value outside [min, max] (however many digits it has) is nothing too.
// Leading zeros are allowed ("08" is 8).
std::optional<long> parseWholeNumber(std::string_view text, long min, long max);

// The usage message for a refused value, naming the option and the range:
//   wholeNumberMessage("--size", " 5", 1, 65535)
//     -> "--size takes a whole number from 1 to 65535, not ' 5'"
//   wholeNumberMessage("--width", "0", 1, 16384, "a number of pixels")
//     -> "--width takes a number of pixels from 1 to 16384, not '0'"
// The text is shown escaped (base/display_text.h).
std::string wholeNumberMessage(std::string_view option, std::string_view text, long min, long max,
                               std::string_view what = "a whole number");

}  // namespace glyphray
