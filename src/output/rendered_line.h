// How the conversion writers put rendered templates on a channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "output/template_formatter.h"
#include "output/text_channel.h"

namespace glyphray {

// Renders `tmpl` with `values` into `scratch` (reused, so that no line
// allocates) and writes it raw to `channel`; the line stays open. When the
// formatter refuses, what it rendered before is still written, then its
// error is raised at `where`.
void writeRendered(TextChannel& channel, std::string& scratch, const PreparedTemplate& tmpl,
                   std::span<const TemplateValue> values, FailureLocation where);

// A pixel coordinate in halves, as LineWriter takes values: the cell of
// pixel x runs from inHalves(x) - 1 to inHalves(x) + 1.
inline std::int32_t inHalves(std::int16_t v) {
  return 2 * std::int32_t{v};
}

// The fixed end of a primitive line: its suffix and the line end, kept
// with room to spare so that it is copied as one block.
class LineEnding {
 public:
  static constexpr std::size_t kRoom = 32;

  // `suffix` is at most kRoom - 2 characters.
  explicit LineEnding(std::string_view suffix);

  std::string_view suffix() const { return {text_, length_ - kLineEnd.size()}; }
  const char* block() const { return text_; }
  std::size_t length() const { return length_; }

 private:
  char text_[kRoom] = {};
  std::size_t length_ = 0;
};

// Writes the pixel lines of a file channel: a rendered template, a fixed
// suffix and the line end each, given half-integral values in halves. The
// lines the rendering tables serve are rendered straight into the
// channel's block; the others take the general path. The bytes are the same
// either way.
class LineWriter {
 public:
  explicit LineWriter(TextChannel& fileChannel) : channel_(fileChannel) {}

  // Writes `tmpl` filled with the values twice[i] / 2 of kind `kind`
  // (kInt16 or kSingle), then `ending`. When the formatter refuses, what it
  // rendered is written, then its error is raised at `where`, the line left
  // open.
  void writeLine(const PreparedTemplate& tmpl, std::span<const std::int32_t> twice,
                 TemplateValue::Kind kind, const LineEnding& ending, FailureLocation where) {
    if (tmpl.tabledRoom() + LineEnding::kRoom <= kLineSpace) {
      char* const end = tmpl.fillTabled(twice, channel_.lineSpace());
      if (end != nullptr) {
        std::memcpy(end, ending.block(), LineEnding::kRoom);
        channel_.commitLine(end + ending.length());
        return;
      }
    }
    writeGeneral(tmpl, twice, kind, ending, where);
  }

 private:
  void writeGeneral(const PreparedTemplate& tmpl, std::span<const std::int32_t> twice,
                    TemplateValue::Kind kind, const LineEnding& ending, FailureLocation where);

  TextChannel& channel_;
  // Reused, so that no line allocates.
  std::vector<TemplateValue> values_;
  std::string scratch_;
};

}  // namespace glyphray
