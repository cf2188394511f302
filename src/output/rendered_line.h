// How the writers put rendered templates on a channel: any template by
// writeRendered(), and the pixel lines, rendered in place, by LineWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "output/line_room.h"
#include "output/template_formatter.h"
#include "output/text_channel.h"

namespace glyphray {

// Renders `tmpl` with `values` into `scratch` (reused, so that no line
// allocates) and writes it raw to `channel`; the line stays open. When the
// formatter refuses, what it rendered before is still written, then its
// failure is raised at `where`.
void writeRendered(TextChannel& channel, std::string& scratch, const PreparedTemplate& tmpl,
                   std::span<const TemplateValue> values, FailureLocation where);

// The fixed end of a primitive line: its suffix and the line end, kept
// with room to spare so that it is copied as one block.
class LineEnding {
 public:
  // `suffix` is at most kLineEndingRoom - 2 characters.
  explicit LineEnding(std::string_view suffix);

  std::string_view suffix() const { return {text_, length_ - kLineEnd.size()}; }
  // Writes the ending at p, kLineEndingRoom bytes, and returns its end.
  char* copyTo(char* p) const {
    std::memcpy(p, text_, kLineEndingRoom);
    return p + length_;
  }

 private:
  char text_[kLineEndingRoom] = {};
  std::size_t length_ = 0;
};

// Writes the pixel lines of a file channel: a rendered template, a fixed
// suffix and the line end each, given half-integral values in halves. The
// lines the rendering tables serve are rendered straight into the
// channel's room (output/line_room.h); the others take the general path.
// The bytes are the same either way.
class LineWriter {
 public:
  explicit LineWriter(TextChannel& fileChannel) : channel_(fileChannel) {}

  // Writes `tmpl` filled with the values twice[i] / 2 of kind `kind`
  // (kInt16 or kSingle), then `ending`. When the formatter refuses, what it
  // rendered is written, then its failure is raised at `where`, the line
  // left open.
  void writeLine(const PreparedTemplate& tmpl, std::span<const std::int32_t> twice,
                 TemplateValue::Kind kind, const LineEnding& ending, FailureLocation where) {
    // At most kMaxTabledRoom for the line and kLineEndingRoom for its
    // ending: within the channel's kLineSpace.
    char* const end = tmpl.fillTabled(twice, channel_.lineSpace());
    if (end != nullptr) {
      channel_.commitLine(ending.copyTo(end));
      return;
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
