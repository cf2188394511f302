#include "font_import/gzip_layer.h"

#include <zlib.h>

#include <limits>
#include <new>

#include "base/tool_error.h"

namespace glyphray {
namespace {

constexpr std::size_t kChunk = 1 << 16;

class Inflater {
 public:
  Inflater() {
    // 16 + MAX_WBITS: a gzip wrapper, its header and check sum verified.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
};

std::string tooLarge(const std::string& name, std::size_t cap) {
  const std::string limit =
      cap % (1 << 20) == 0 ? std::to_string(cap >> 20) + " MiB" : std::to_string(cap) + " bytes";
  return name + ": too large (over " + limit + " once uncompressed)";
}

}  // namespace

bool isGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string gunzip(std::string_view bytes, const std::string& name, std::size_t cap) {
  // zlib counts in unsigned int; the caller's read cap keeps inputs far below.
  if (bytes.size() > std::numeric_limits<uInt>::max()) throw ToolError(tooLarge(name, cap));
  Inflater inflater;
  z_stream& stream = inflater.stream();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char chunk[kChunk];
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (out.size() + produced > cap) throw ToolError(tooLarge(name, cap));
    out.append(chunk, produced);
    if (status == Z_STREAM_END) {
      // Concatenated members make one stream (gzip -d joins them).
      const std::string_view rest(reinterpret_cast<const char*>(stream.next_in), stream.avail_in);
      if (!isGzip(rest)) return out;
      if (inflateReset(&stream) != Z_OK) throw ToolError(name + ": corrupt gzip stream");
      continue;
    }
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
      throw ToolError(name + ": corrupt gzip stream");
    }
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_OK or Z_BUF_ERROR: with all input consumed and room left for
    // output, the member has no end.
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      throw ToolError(name + ": truncated gzip stream");
    }
  }
}

}  // namespace glyphray
