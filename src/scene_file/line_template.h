// The lines glyphray writes, as templates of literal text and numeric fields,
// and the templates of every primitive line.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "scene_file/scene_reader.h"

namespace glyphray {

// A line as glyphray's formatter lays it out: literal text with numeric
// fields ("##", "###.#", "#.#######") at fixed places. A value too wide for
// its field makes the line longer and starts the field with "%".
class LineTemplate {
 public:
  explicit LineTemplate(std::string_view pattern) : pattern_(pattern) {
    // The literal bytes as 8-byte words with a mask that leaves the fields
    // out; the last word is the line's last 8 bytes (overlapping the one
    // before) so that any length of 8 or more is covered.
    std::string mask(pattern.size(), '\xFF');
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '#' || (pattern[i] == '.' && i > 0 && pattern[i - 1] == '#' &&
                                i + 1 < pattern.size() && pattern[i + 1] == '#')) {
        mask[i] = '\0';
      }
    }
    if (pattern.size() >= 8) {
      for (std::size_t at = 0;; at += 8) {
        if (at + 8 > pattern.size()) at = pattern.size() - 8;
        words_.push_back({at, load(pattern.data() + at), load(mask.data() + at)});
        if (at + 8 == pattern.size()) break;
      }
    }
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < pattern.size();) {
      if (pattern[i] != '#') {
        ++i;
        continue;
      }
      Field field;
      field.offset = i;
      while (i < pattern.size() && pattern[i] == '#') ++i;
      if (i + 1 < pattern.size() && pattern[i] == '.' && pattern[i + 1] == '#') {
        ++i;
        field.decimals = 0;
        while (i < pattern.size() && pattern[i] == '#') {
          ++i;
          ++field.decimals;
        }
      }
      field.width = i - field.offset;
      literals_.push_back({literalStart, field.offset - literalStart});
      fields_.push_back(field);
      literalStart = i;
    }
    literals_.push_back({literalStart, pattern.size() - literalStart});
  }

  std::size_t fieldCount() const { return fields_.size(); }
  std::size_t fieldOffset(std::size_t i) const { return fields_[i].offset; }
  std::string_view pattern() const { return pattern_; }

  // Whether `line` is this template with a well-formed number in every
  // field; fills `out` with the fields' numbers.
  bool match(std::string_view line, SceneNumber* out) const {
    if (line.size() != pattern_.size()) return false;
    if (!words_.empty()) {
      std::uint64_t differ = 0;
      for (const Word& word : words_) {
        differ |= (load(line.data() + word.offset) ^ word.bytes) & word.mask;
      }
      if (differ != 0) return false;
    } else if (line != pattern_) {
      return false;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const Field& field = fields_[i];
      bool good = field.width == 5 && field.decimals == 1
                      ? parseCoordinate(line.data() + field.offset, out[i])
                      : parseField(line.substr(field.offset, field.width), field.decimals, out[i]);
      if (!good) return false;
    }
    return true;
  }

  // The first field of `line` that holds the overflow marker, when the
  // line's literal text matches up to there; empty otherwise.
  std::string_view overflowIn(std::string_view line) const {
    std::size_t shift = 0;  // how much longer the line is up to here
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const Literal& literal = literals_[i];
      if (line.size() < literal.offset + shift + literal.length ||
          line.substr(literal.offset + shift, literal.length) !=
              std::string_view(pattern_).substr(literal.offset, literal.length)) {
        return {};
      }
      std::size_t start = fields_[i].offset + shift;
      if (start >= line.size()) return {};
      // The field's text runs to the literal that follows it.
      const Literal& after = literals_[i + 1];
      std::string_view follow = std::string_view(pattern_).substr(after.offset, after.length);
      std::size_t stop = follow.empty() ? line.size() : line.find(follow.substr(0, 1), start);
      if (stop == std::string_view::npos) stop = line.size();
      std::string_view text = line.substr(start, stop - start);
      if (text.find('%') != std::string_view::npos) {
        std::size_t first = text.find_first_not_of(' ');
        return text.substr(first);
      }
      if (text.size() > fields_[i].width) shift += text.size() - fields_[i].width;
    }
    return {};
  }

 private:
  struct Literal {
    std::size_t offset;
    std::size_t length;
  };
  struct Word {
    std::size_t offset;
    std::uint64_t bytes;
    std::uint64_t mask;
  };

  static std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  struct Field {
    std::size_t offset = 0;
    std::size_t width = 0;
    int decimals = -1;  // -1: no point
  };

  // A field right-aligned in its width: blanks, an optional "-", the integer
  // digits (no leading zero), then the point and `decimals` digits.
  // parseField for "###.#", the field of every triangle corner, in fewer
  // steps: it is most of what a large scene file holds.
  static bool parseCoordinate(const char* p, SceneNumber& out) {
    // The integer part's three bytes pick their form from a table made by
    // parseField itself (see CoordinateForms), so that the common path has
    // no branch per byte.
    static const CoordinateForms forms;
    const auto byte = [&](int i) { return static_cast<unsigned char>(p[i]); };
    const CoordinateForms::Form& form =
        forms.form[forms.kind[byte(0)] * 25u + forms.kind[byte(1)] * 5u + forms.kind[byte(2)]];
    const unsigned tenth = static_cast<unsigned>(byte(4)) - '0';
    if (!form.valid || p[3] != '.' || tenth > 9) return false;
    const unsigned whole =
        forms.digit[byte(0)] * 100u + forms.digit[byte(1)] * 10u + forms.digit[byte(2)];
    const double value = static_cast<double>(whole) + kTenths[tenth];
    out.text = std::string_view(p + form.start, static_cast<std::size_t>(5 - form.start));
    out.value = form.negative ? -value : value;
    return true;
  }

  // The forms of the integer part of "###.#": each byte is a blank, a
  // minus, a zero, another digit or anything else (5 kinds), so three bytes
  // have 125 forms. Whether a form is well written, where its text starts
  // and its sign are what parseField says of a representative.
  struct CoordinateForms {
    struct Form {
      bool valid = false;
      bool negative = false;
      int start = 0;
    };
    std::array<unsigned char, 256> kind{};
    std::array<unsigned char, 256> digit{};  // a digit's value, 0 for other bytes
    std::array<Form, 125> form{};

    CoordinateForms() {
      static constexpr char kSample[5] = {' ', '-', '0', '1', 'x'};
      kind.fill(4);
      kind[' '] = 0;
      kind['-'] = 1;
      kind['0'] = 2;
      for (int c = '1'; c <= '9'; ++c) kind[static_cast<std::size_t>(c)] = 3;
      for (int c = '0'; c <= '9'; ++c) {
        digit[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
      }
      for (std::size_t i = 0; i < form.size(); ++i) {
        const char text[5] = {kSample[i / 25], kSample[i / 5 % 5], kSample[i % 5], '.', '5'};
        SceneNumber number;
        if (!parseField(std::string_view(text, 5), 1, number)) continue;
        form[i].valid = true;
        form[i].negative = number.text[0] == '-';
        form[i].start = static_cast<int>(5 - number.text.size());
      }
    }
  };

  static constexpr double kTenths[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};

 public:
  // The number in a field of `text.size()` bytes with `decimals` digits
  // after the point (-1: no point); false when the field is not written so.
  static bool parseField(std::string_view text, int decimals, SceneNumber& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    std::size_t digitsStart = i;
    // The digits, point or not, as one integer: a field has at most nine.
    std::int64_t units = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      units = units * 10 + (text[i] - '0');
      ++i;
    }
    std::size_t digits = i - digitsStart;
    if (digits == 0 || (digits > 1 && text[digitsStart] == '0')) return false;
    if (decimals >= 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
      for (int d = 0; d < decimals; ++d, ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        units = units * 10 + (text[i] - '0');
      }
    }
    if (i != text.size()) return false;
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    double value = static_cast<double>(units);
    if (decimals == 1) {
      // The coordinates' one decimal, without a division per field: a
      // whole number plus a tenth, exact for the halves the corners are.
      value = static_cast<double>(units / 10) + kTenths[units % 10];
    } else if (decimals > 1) {
      value /= kPowers[decimals];
    }
    out.text = text.substr(start);
    out.value = negative ? -value : value;
    return true;
  }

 private:
  std::string pattern_;
  std::vector<Word> words_;
  std::vector<Literal> literals_;
  std::vector<Field> fields_;
};

// The primitive templates. The z values of triangles and the constants of
// spheres and dots stand in them as literal text.
extern const LineTemplate kSphereLine;
extern const LineTemplate kSquareLine;
extern const LineTemplate kDotScaleFirstLine;
extern const LineTemplate kDotTranslateFirstLine;
extern const LineTemplate kScaleLine;
extern const LineTemplate kSizesLine;

// The constants' texts, padded so that kPrimitiveTextReadable bytes may be
// read from each.
inline constexpr char kMinusHalfText[kPrimitiveTextReadable] = "-0.5";
inline constexpr char kPlusHalfText[kPrimitiveTextReadable] = "0.5";
inline constexpr char kZeroText[kPrimitiveTextReadable] = "0";
inline constexpr char kHundredthText[kPrimitiveTextReadable] = "0.01";
inline constexpr SceneNumber kMinusHalf{std::string_view(kMinusHalfText, 4), -0.5};
inline constexpr SceneNumber kPlusHalf{std::string_view(kPlusHalfText, 3), 0.5};
inline constexpr SceneNumber kZero{std::string_view(kZeroText, 1), 0};
inline constexpr SceneNumber kHundredth{std::string_view(kHundredthText, 4), 0.01};

// Box face lines: the tag and the three fixed z values.
struct BoxTemplate {
  BoxFace face;
  bool second;
  LineTemplate line;
  std::array<SceneNumber, 3> z;
};

// The eight box face templates: each face's first and second triangle.
const std::array<BoxTemplate, 8>& boxTemplates();

// Each face (and each square) is a pair of triangles over one unit square:
// the first triangle, then the second, sharing their first two corners.
// Whether the corners of a triangle, in halves of a unit (x, y of each
// corner in the order written), have the shape of the first or the second
// triangle of a `face` (kNone: a square).
bool unitSquareShape(BoxFace face, bool second, const int* h);

}  // namespace glyphray
