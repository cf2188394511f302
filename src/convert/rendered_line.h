// How the conversion writers put rendered templates on a channel.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "output/failure.h"
#include "output/template_formatter.h"
#include "output/text_channel.h"

namespace glyphray {

// Renders `tmpl` with `values` into `scratch` (reused, so that no line
// allocates) and writes it raw to `channel`; the line stays open. When the
// formatter refuses, what it rendered before is still written, then its
// error is raised at `where`.
inline void writeRendered(TextChannel& channel, std::string& scratch, const PreparedTemplate& tmpl,
                          std::span<const TemplateValue> values, FailureLocation where) {
  scratch.clear();
  const int error = format(tmpl, values, scratch);
  channel.writeRaw(scratch);
  if (error != kFormatOk) raiseFailure(static_cast<FailureCode>(error), where);
}

// The primitive lines of one step of a pixel event (a rendered template, a
// fixed suffix and the line end each), handed to a file channel in one
// write when the step is done. A file channel stores every byte as given
// and acts on nothing else, so the file receives exactly what writing each
// piece on its own would give; the per-pixel cost of the many small writes
// is what this saves. The writer flushes before anything else is written
// anywhere, so the order of the three channels' bytes is unchanged too.
class LineBatch {
 public:
  explicit LineBatch(TextChannel& fileChannel) : channel_(fileChannel) {}

  // Adds one whole line. When the formatter refuses, the lines before and
  // what it rendered of this one are written, then its error is raised at
  // `where`, the line left open.
  void addLine(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
               std::string_view suffix, FailureLocation where) {
    const int error = format(tmpl, values, text_);
    if (error != kFormatOk) {
      flush();
      raiseFailure(static_cast<FailureCode>(error), where);
    }
    text_.append(suffix);
    text_.append(kLineEnd);
  }

  // Writes the lines added since the last flush.
  void flush() {
    if (text_.empty()) return;
    channel_.writeRaw(text_);
    text_.clear();
  }

 private:
  TextChannel& channel_;
  std::string text_;
};

}  // namespace glyphray
