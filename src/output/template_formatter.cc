#include "output/template_formatter.h"

#include <algorithm>
#include <cstring>

#include "output/line_room.h"
#include "output/number_rendering.h"

namespace glyphray {
namespace {

// Collects the text of one call on the stack and hands it to the output in
// large pieces. The write position is the caller's own `char*`, passed in
// and returned, so that it can stay in a register while characters are
// stored.
class LineBuffer {
 public:
  explicit LineBuffer(std::string& out) : out_(out) {}
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  char* start() { return buffer_; }

  // Room for `length` more characters at p: the text before p goes to the
  // output when there is not. Returns the position to write at.
  char* reserve(char* p, std::size_t length) {
    if (static_cast<std::size_t>(buffer_ + kSize - p) >= length) return p;
    return flush(p);
  }

  // Literal text of a prepared template, readable kLiteralPiece bytes past
  // its end.
  char* putLiteral(char* p, const char* text, std::size_t length) {
    return putWith(p, text, length, [](char* to, const char* from, std::size_t n) {
      return copyLiteral(to, from, n);
    });
  }

  char* put(char* p, const char* text, std::size_t length) {
    return putWith(p, text, length, [](char* to, const char* from, std::size_t n) {
      std::memcpy(to, from, n);
      return to + n;
    });
  }

  char* putRepeated(char* p, char ch, std::size_t count) {
    while (count > 0) {
      if (p == buffer_ + kSize) p = flush(p);
      const std::size_t piece = std::min(count, static_cast<std::size_t>(buffer_ + kSize - p));
      std::memset(p, ch, piece);
      p += piece;
      count -= piece;
    }
    return p;
  }

  // Hands the text before p to the output; returns the start.
  char* flush(const char* p) {
    out_.append(buffer_, static_cast<std::size_t>(p - buffer_));
    return buffer_;
  }

 private:
  // Puts `length` characters of `text` at p by `copy`, after handing the
  // text before p to the output when there is no room; text longer than
  // the buffer goes to the output directly.
  template <class Copy>
  char* putWith(char* p, const char* text, std::size_t length, Copy copy) {
    if (static_cast<std::size_t>(buffer_ + kSize - p) < length) {
      p = flush(p);
      if (length > kSize) {
        out_.append(text, length);
        return p;
      }
    }
    return copy(p, text, length);
  }

  static constexpr std::size_t kSize = kLineBufferSize;
  std::string& out_;
  // kSize for the text, and room for the last block of a literal.
  char buffer_[kSize + kLiteralPiece];
};

// Renders one value into one field by the general path (path 1), at p
// (with kMaxNumberText free). Returns the new position, or nullptr with `error`
// set on a mismatch of kinds.
char* renderValue(const TemplateField& field, const TemplateValue& value, LineBuffer& line, char* p,
                  FormatResult& error) {
  const bool textValue = value.kind == TemplateValue::Kind::kText;
  if (field.kind == TemplateField::Kind::kNumeric) {
    if (textValue) {
      error = FailureCode::kTypeMismatch;
      return nullptr;
    }
    return renderNumber(field, decimalDigits(value), exponentLetter(value.kind), p);
  }
  if (!textValue) {
    error = FailureCode::kTypeMismatch;
    return nullptr;
  }
  if (field.width == TemplateField::kWholeText) {
    return line.put(p, value.str.data(), value.str.size());
  }
  const auto width = static_cast<std::size_t>(field.width);
  const std::size_t taken = std::min(width, value.str.size());
  p = line.put(p, value.str.data(), taken);
  return line.putRepeated(p, ' ', width - taken);
}

}  // namespace

PreparedTemplate::PreparedTemplate(std::string_view text) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t begin = literals_.size();
    TemplateField field;
    const ScanResult result = scanToField(text, pos, literals_, field);
    const auto length = static_cast<std::uint32_t>(literals_.size() - begin);
    if (result != ScanResult::kField) {
      tailBegin_ = static_cast<std::uint32_t>(begin);
      tailLength_ = length;
      endsInTooLongField_ = result == ScanResult::kFieldTooLong;
      break;
    }
    slots_.push_back(Slot{static_cast<std::uint32_t>(begin), length, field.isPlain(), field});
  }
  if (!endsInTooLongField_ && slots_.size() <= kMaxTabledFields) {
    std::vector<TemplatePiece> pieces;
    for (const Slot& slot : slots_) {
      pieces.push_back(
          {std::string_view(literals_).substr(slot.literalBegin, slot.literalLength), slot.field});
    }
    tabled_.prepare(pieces, std::string_view(literals_).substr(tailBegin_, tailLength_));
  }
  literals_.append(kLiteralPiece, '\0');
}

bool PreparedTemplate::fillFromTables(std::span<const TemplateValue> values,
                                      std::string& out) const {
  const std::size_t count = values.size();
  if (count > kMaxTabledFields) return false;
  std::int32_t twice[kMaxTabledFields];
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t t;
    if (!halfIntegral(values[i], t) || t < -kTableHalves || t >= kTableHalves) return false;
    twice[i] = static_cast<std::int32_t>(t);
  }
  const std::size_t start = out.size();
  out.resize(start + tabled_.room());
  const char* end = fillTabled(std::span<const std::int32_t>(twice, count), out.data() + start);
  out.resize(end == nullptr ? start : static_cast<std::size_t>(end - out.data()));
  return end != nullptr;
}

FormatResult PreparedTemplate::fill(std::span<const TemplateValue> values, std::string& out,
                                    bool shortcuts) const {
  if (values.empty()) return kFormatOk;
  if (shortcuts && values.size() == tabled_.fieldCount() && fillFromTables(values, out)) {
    return kFormatOk;
  }
  LineBuffer line(out);
  char* p = line.start();
  const Slot* const slots = slots_.data();
  const std::size_t count = slots_.size();
  const char* const literals = literals_.data();
  std::size_t next = count;  // the pending field; count for none
  FormatResult error = kFormatOk;
  for (const TemplateValue& value : values) {
    if (next == count) {
      // An empty template, or one without a usable field, fails here.
      if (count == 0) {
        p = line.putLiteral(p, literals + tailBegin_, tailLength_);
        error = FailureCode::kIllegalFunctionCall;
        break;
      }
      next = 0;
      p = line.putLiteral(p, literals + slots[0].literalBegin, slots[0].literalLength);
    }
    const Slot& slot = slots[next];
    p = line.reserve(p, kMaxNumberText);
    char* end = nullptr;
    std::int64_t twice;
    if (shortcuts && slot.plain && halfIntegral(value, twice)) {
      end = renderHalfIntegral(slot.field, twice, p);
    }
    if (end == nullptr) {
      end = renderValue(slot.field, value, line, p, error);
      if (end == nullptr) break;
    }
    p = end;
    ++next;
    if (next < count) {
      p = line.putLiteral(p, literals + slots[next].literalBegin, slots[next].literalLength);
    } else {
      p = line.putLiteral(p, literals + tailBegin_, tailLength_);
      if (endsInTooLongField_) {
        error = FailureCode::kIllegalFunctionCall;
        break;
      }
    }
  }
  line.flush(p);
  return error;
}

FormatResult format(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                    std::string& out) {
  return tmpl.fill(values, out, true);
}

FormatResult format(const PreparedTemplate& tmpl, std::initializer_list<TemplateValue> values,
                    std::string& out) {
  return format(tmpl, std::span<const TemplateValue>(values.begin(), values.size()), out);
}

FormatResult formatGeneral(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                           std::string& out) {
  return tmpl.fill(values, out, false);
}

FormatResult format(std::string_view tmpl, std::span<const TemplateValue> values,
                    std::string& out) {
  if (values.empty()) return kFormatOk;
  return format(PreparedTemplate(tmpl), values, out);
}

FormatResult format(std::string_view tmpl, std::initializer_list<TemplateValue> values,
                    std::string& out) {
  return format(tmpl, std::span<const TemplateValue>(values.begin(), values.size()), out);
}

}  // namespace glyphray
