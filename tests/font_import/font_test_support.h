// Helpers for the font import tests: the real fonts Debian installs, read
// with tools other than the code under test, hand-made PSF fixtures, and
// runs of the glyphfont binary.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_support.h"

namespace glyphray::font_test {

inline const std::string kConsoleFonts = "/usr/share/consolefonts";
inline const std::string kMiscFonts = "/usr/share/fonts/X11/misc";
inline const std::string kDejavuFonts = "/usr/share/fonts/truetype/dejavu";

// The standard output of a shell command; fails the test when it fails.
inline std::string commandOutput(const std::string& command) {
  std::string text;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen " << command;
    return text;
  }
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) ADD_FAILURE() << command << " ended with " << status;
  return text;
}

// `path` decompressed by the gzip program.
inline std::string gunzipped(const std::string& path) {
  return commandOutput("gzip -dc '" + path + "'");
}

// `bytes` compressed by the gzip program.
inline std::string gzipped(const std::string& bytes, const posix_test::TempDir& dir) {
  posix_test::writeFile(dir / "plain", bytes);
  return commandOutput("gzip -c -n '" + (dir / "plain") + "'");
}

// Skips the calling test when `path` is missing (outside CI, where the
// Debian font packages may not be installed).
#define GLYPHFONT_REQUIRE_FILE(path)                                          \
  if (!posix_test::exists(path)) {                                            \
    GTEST_SKIP() << (path)                                                    \
                 << " is missing: install console-setup-linux, xfonts-base, " \
                    "fonts-dejavu-core and pcf2bdf (scripts/install-deps)";   \
  }

inline void putLe32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// A PSF2 font: header fields as given, `glyphs` bytes, then `table`.
inline std::string psf2(std::uint32_t count, std::uint32_t width, std::uint32_t height,
                        const std::string& glyphs, std::optional<std::string> table,
                        std::optional<std::uint32_t> bytesPerGlyph = std::nullopt) {
  std::string bytes = "\x72\xB5\x4A\x86";
  putLe32(bytes, 0);
  putLe32(bytes, 32);
  putLe32(bytes, table ? 1 : 0);
  putLe32(bytes, count);
  putLe32(bytes, bytesPerGlyph.value_or(height * ((width + 7) / 8)));
  putLe32(bytes, height);
  putLe32(bytes, width);
  return bytes + glyphs + table.value_or("");
}

// A PSF1 font: mode, height, the glyph bytes, then the table's 16-bit values.
inline std::string psf1(int mode, int height, const std::string& glyphs,
                        const std::vector<std::uint16_t>& table = {}) {
  std::string bytes = {'\x36', '\x04', static_cast<char>(mode), static_cast<char>(height)};
  bytes += glyphs;
  for (std::uint16_t value : table) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

using posix_test::ProgramRun;

// Runs glyphfont with `args` in `directory`, standard input empty; with
// `unprivileged`, as user and group 65534 (when the tests run as root).
inline ProgramRun runGlyphfont(const std::vector<std::string>& args,
                               const std::string& directory = "/tmp", bool unprivileged = false) {
  static posix_test::TempDir anyUserDir;
  static const std::string forAnyUser = posix_test::copyForAnyUser(anyUserDir, GLYPHFONT_BINARY);
  posix_test::ProgramOptions options;
  options.program = unprivileged ? forAnyUser : GLYPHFONT_BINARY;
  options.args = args;
  options.directory = directory;
  options.unprivileged = unprivileged;
  return posix_test::runProgram(options);
}

// "7x13O.pcf.gz", 16 -> "7x13O_16": a test name of letters, digits and '_'
// for a font file (and a size, when one is given).
inline std::string caseName(std::string font, int size = -1) {
  font = font.substr(0, font.find('.'));
  if (size >= 0) font += "_" + std::to_string(size);
  for (char& c : font) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return font;
}

// A Windows raster font (.fnt, version 2.0, as .fon files carry them) of
// `height` rows, `ascent` of them above the baseline, with the given glyphs:
// code -> rows of '#' and '.', all as wide as the first row.
inline std::string windowsFnt(int firstChar, int lastChar, int height, int ascent,
                              const std::map<int, std::vector<std::string>>& glyphs,
                              const std::string& face = "Tiny") {
  const auto put16 = [](std::string& b, unsigned v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto put32 = [&](std::string& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  constexpr unsigned kHeader = 118;
  const unsigned entries = static_cast<unsigned>(lastChar - firstChar + 2);  // and a sentinel
  std::string table, bits;
  const unsigned bitsStart = kHeader + 4 * entries;
  unsigned maxWidth = 1;
  for (unsigned i = 0; i < entries; ++i) {
    const int code = firstChar + static_cast<int>(i);
    const auto found = glyphs.find(code);
    const unsigned width =
        found == glyphs.end() ? 1 : static_cast<unsigned>(found->second[0].size());
    maxWidth = std::max(maxWidth, width);
    put16(table, width);
    put16(table, bitsStart + static_cast<unsigned>(bits.size()));
    // Columns of 8 pixels, each all rows top to bottom.
    for (unsigned column = 0; column < (width + 7) / 8; ++column) {
      for (int row = 0; row < height; ++row) {
        unsigned byte = 0;
        for (unsigned x = 0; x < 8 && found != glyphs.end(); ++x) {
          const std::string& line = found->second[static_cast<std::size_t>(row)];
          if (column * 8 + x < line.size() && line[column * 8 + x] == '#') byte |= 0x80u >> x;
        }
        bits += static_cast<char>(byte);
      }
    }
  }
  const std::string faceName = face + '\0';
  const unsigned faceOffset = bitsStart + static_cast<unsigned>(bits.size());
  const unsigned fileSize = faceOffset + static_cast<unsigned>(faceName.size());
  std::string b;
  put16(b, 0x0200);            // version
  put32(b, fileSize);          // file size
  b += std::string(60, '\0');  // copyright
  put16(b, 0);                 // type: raster
  put16(b, 10);                // points
  put16(b, 96);                // vertical resolution
  put16(b, 96);                // horizontal resolution
  put16(b, static_cast<unsigned>(ascent));
  put16(b, 0);                // internal leading
  put16(b, 0);                // external leading
  b += std::string(3, '\0');  // italic, underline, strike-out
  put16(b, 400);              // weight
  b += '\0';                  // charset 0: ANSI
  put16(b, 0);                // pixel width 0: proportional
  put16(b, static_cast<unsigned>(height));
  b += '\x20';         // pitch and family: variable pitch
  put16(b, maxWidth);  // average width
  put16(b, maxWidth);  // maximum width
  b += static_cast<char>(firstChar);
  b += static_cast<char>(lastChar);
  b += static_cast<char>(0);             // default char, relative to the first
  b += static_cast<char>(0);             // break char
  put16(b, ((maxWidth + 15) / 16) * 2);  // bytes per row
  put32(b, 0);                           // device name
  put32(b, faceOffset);                  // face name
  put32(b, 0);                           // bits pointer
  put32(b, bitsStart);                   // bits offset
  b += '\0';                             // reserved
  return b + table + bits + faceName;
}

}  // namespace glyphray::font_test
