// Makes the stress fonts of the benchmark.
//
//   make_font PATTERN X-SIZE Y-SIZE BYTES-PER-CHAR OUT
//
// PATTERN is "lit" (every bit set), "checker" (0xAA and 0x55 on alternate
// rows, so that no lit pixel has a lit neighbour to its side or above or
// below it) or "random" (bytes from a fixed-seed generator, the same on
// every run). The font holds 256 characters from code 0.
//
// The reader takes Y-size x row-length bytes a glyph, the row length being
// BYTES-PER-CHAR / Y-SIZE rounded half to even; that is what this program
// writes per glyph, so every glyph of the font is complete and in pattern
// even when BYTES-PER-CHAR is not a whole number of rows (255 / 8 gives
// rows of 32 bytes, 256 a glyph). The size field holds the file's length,
// or 65535 when the file is longer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void usage() {
  std::fputs("usage: make_font lit|checker|random X-SIZE Y-SIZE BYTES-PER-CHAR OUT\n", stderr);
  std::exit(2);
}

int byteArg(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 255) usage();
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) usage();
  const std::string_view pattern = argv[1];
  if (pattern != "lit" && pattern != "checker" && pattern != "random") usage();
  const int xSize = byteArg(argv[2]);
  const int ySize = byteArg(argv[3]);
  const int bytesPerChar = byteArg(argv[4]);
  if (ySize == 0) usage();
  constexpr int kCount = 256;

  // std::nearbyint rounds half to even in the default rounding mode.
  const int rowLength = static_cast<int>(std::nearbyint(static_cast<double>(bytesPerChar) / ySize));

  std::string font;
  font.reserve(7 + static_cast<std::size_t>(kCount * ySize * rowLength));
  font.resize(7);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int glyph = 0; glyph < kCount; ++glyph) {
    for (int row = 0; row < ySize; ++row) {
      for (int i = 0; i < rowLength; ++i) {
        unsigned char byte = 0xFF;
        if (pattern == "checker") {
          byte = row % 2 == 0 ? 0xAA : 0x55;
        } else if (pattern == "random") {
          state ^= state << 13;  // xorshift64
          state ^= state >> 7;
          state ^= state << 17;
          byte = static_cast<unsigned char>(state >> 56);
        }
        font.push_back(static_cast<char>(byte));
      }
    }
  }
  const std::size_t size = font.size() > 65535 ? 65535 : font.size();
  font[0] = static_cast<char>(size & 0xFF);
  font[1] = static_cast<char>(size >> 8);
  font[2] = 0;  // 256 characters
  font[3] = 0;  // from code 0
  font[4] = static_cast<char>(xSize);
  font[5] = static_cast<char>(ySize);
  font[6] = static_cast<char>(bytesPerChar);

  std::FILE* out = std::fopen(argv[5], "wb");
  if (out == nullptr || std::fwrite(font.data(), 1, font.size(), out) != font.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[5]);
    return 1;
  }
  return 0;
}
