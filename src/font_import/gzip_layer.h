// The gzip layer most fonts on a Linux system come in (.psf.gz, .pcf.gz):
// recognised by its magic bytes, whatever the file is called, and removed
// before the font itself is looked at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glyphray {

// Whether `bytes` start like a gzip stream (1F 8B).
bool isGzip(std::string_view bytes);

// The content of the gzip stream `bytes`: every member, one after another,
// as gzip -d gives it; bytes after the last member that do not start another
// member are ignored, as gzip -d does. Throws ToolError "NAME: corrupt gzip
// stream" for bad data or a failed check sum, "NAME: truncated gzip stream"
// when the input ends inside a member, and "NAME: too large ..." when the
// content would pass `cap` bytes.
std::string gunzip(std::string_view bytes, const std::string& name, std::size_t cap);

}  // namespace glyphray
