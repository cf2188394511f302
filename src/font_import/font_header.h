// What a font file's first bytes say it is, and whether the file holds as
// many bytes as its header says it has: a font cut short is told from one
// that is not a font at all, before FreeType (which reads many cut fonts
// without a word, their glyphs blank) is given it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glyphray {

// The format the magic bytes of `bytes` (no gzip layer) name: "TrueType",
// "OpenType", "TrueType collection", "WOFF", "WOFF2", "PCF", "BDF",
// "Windows FNT" or "Windows FON"; nothing for any other start.
std::optional<std::string> claimedFormat(std::string_view bytes);

// How `bytes`, whose header claims the format claimedFormat() gives, fall
// short of what the header says: e.g. "its 'glyf' table runs to byte
// 627868, the file ends at byte 53924". Nothing when every part the header
// locates lies within the file, or the format has no such header.
std::optional<std::string> cutShortProblem(std::string_view bytes);

// Whether any part the header of `bytes` locates ends past the file, the
// slack cutShortProblem() allows included: after a reader has failed on
// the font, a sign that it was cut short rather than damaged.
bool claimsPastItsEnd(std::string_view bytes);

}  // namespace glyphray
