#include "scene/scene_reader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hex_digits.h"
#include "base/tool_error.h"
#include "platform/block_reader.h"

namespace glyphray {
namespace {

// Input comes in blocks of this size (see BlockReader); a line begun in one
// is carried into the next.
constexpr std::size_t kReadBlock = 1 << 20;

// Text for messages: printable ASCII as it is, other bytes as \xHH.
std::string shown(std::string_view text, std::size_t limit = 100) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

// Cuts the input into lines ending in CR LF (as glyphray writes them) or in
// LF alone (as a copy through a Unix tool may have left them). The last line
// may lack its line end.
class LineSource {
 public:
  LineSource(int fd, const std::string& name)
      : name_(name), reader_(std::make_unique<BlockReader>(fd, name, kReadBlock, kMaxSceneLine)) {}
  LineSource(std::string_view bytes, const std::string& name) : name_(name) {
    data_ = bytes.data();
    end_ = bytes.size();
    atEnd_ = true;
  }

  // The next line without its line end; false at the end of the input.
  bool next(std::string_view& line) {
    for (;;) {
      const char* start = data_ + begin_;
      const void* found = std::memchr(start, '\n', end_ - begin_);
      if (found != nullptr) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        begin_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        return checked(line);
      }
      if (atEnd_) {
        if (begin_ == end_) return false;
        line = std::string_view(start, end_ - begin_);
        begin_ = end_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return checked(line);
      }
      if (end_ - begin_ > kMaxSceneLine) tooLong();
      refill();
    }
  }

  long number() const { return number_; }

  // The input read but not yet taken as lines, for a caller that checks
  // lines in place; skipLine() then takes one of `bytes` (line end
  // included).
  std::string_view buffered() const { return std::string_view(data_ + begin_, end_ - begin_); }
  void skipLine(std::size_t bytes) {
    begin_ += bytes;
    ++number_;
  }

 private:
  bool checked(std::string_view line) {
    ++number_;
    if (line.size() > kMaxSceneLine) tooLong();
    return true;
  }

  [[noreturn]] void tooLong() const {
    throw ToolError(name_ + ":" + std::to_string(number_ + 1) + ": a line of at most " +
                    std::to_string(kMaxSceneLine) + " bytes expected");
  }

  // The line begun and not ended goes along with the next block.
  void refill() {
    const std::string_view got = reader_->next(buffered());
    data_ = got.data();
    begin_ = 0;
    end_ = got.size();
    atEnd_ = reader_->atEnd();
  }

  const std::string& name_;
  std::unique_ptr<BlockReader> reader_;  // none for a scene held in memory
  const char* data_ = "";
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  long number_ = 0;
};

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
const LineTemplate kSphereLine("          SPHERE <## ## 0> 0.5 END_SPHERE");
const LineTemplate kSquareLine(
    "          TRIANGLE <###.# ###.# 0> <###.# ###.# 0> <###.# ###.# 0> END_TRIANGLE");
const LineTemplate kDotScaleFirstLine(
    "          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<## ## 0> END_QUADRIC");
const LineTemplate kDotTranslateFirstLine(
    "          QUADRIC Sphere TRANSLATE<## ## 0> SCALE<0.5 0.5 0.01> END_QUADRIC");
const LineTemplate kScaleLine("       SCALE <#.####### #.####### #.#######>");
const LineTemplate kSizesLine("{                     X-size=### , Y-size=### , ### bytes/char }");

// Box face lines: the tag and the three fixed z values.
struct BoxTemplate {
  BoxFace face;
  bool second;
  LineTemplate line;
  std::array<SceneNumber, 3> z;
};

// The constants' texts, padded so that kPrimitiveTextReadable bytes may be
// read from each.
constexpr char kMinusHalfText[kPrimitiveTextReadable] = "-0.5";
constexpr char kPlusHalfText[kPrimitiveTextReadable] = "0.5";
constexpr char kZeroText[kPrimitiveTextReadable] = "0";
constexpr char kHundredthText[kPrimitiveTextReadable] = "0.01";
constexpr SceneNumber kMinusHalf{std::string_view(kMinusHalfText, 4), -0.5};
constexpr SceneNumber kPlusHalf{std::string_view(kPlusHalfText, 3), 0.5};
constexpr SceneNumber kZero{std::string_view(kZeroText, 1), 0};
constexpr SceneNumber kHundredth{std::string_view(kHundredthText, 4), 0.01};

const std::array<BoxTemplate, 8>& boxTemplates() {
  static const std::array<BoxTemplate, 8> templates = {{
      {BoxFace::kFront,
       false,
       LineTemplate("    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kBack,
       false,
       LineTemplate("    {B}   TRIANGLE <###.# ###.#  0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kPlusHalf, kPlusHalf}},
      {BoxFace::kSide,
       false,
       LineTemplate("    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kPlusHalf, kMinusHalf}},
      {BoxFace::kSide,
       true,
       LineTemplate("    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kMinusHalf, kPlusHalf, kPlusHalf}},
      {BoxFace::kUpper,
       false,
       LineTemplate("    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kUpper,
       true,
       LineTemplate("    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kPlusHalf}},
      {BoxFace::kLower,
       false,
       LineTemplate("    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kMinusHalf}},
      {BoxFace::kLower,
       true,
       LineTemplate("    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>"
                    " END_TRIANGLE"),
       {kPlusHalf, kMinusHalf, kPlusHalf}},
  }};
  return templates;
}

// Each face (and each square) is a pair of triangles over one unit square:
// the first triangle, then the second, sharing their first two corners.
// Whether the corners of a triangle, in halves of a unit (x, y of each
// corner in the order written), have the shape of the first or the second
// triangle of a `face` (kNone: a square).
bool unitSquareShape(BoxFace face, bool second, const int* h) {
  // Offsets of corners 2 and 3 from corner 1, in halves.
  const int dx1 = h[2] - h[0], dy1 = h[3] - h[1], dx2 = h[4] - h[0], dy2 = h[5] - h[1];
  if (face == BoxFace::kNone || face == BoxFace::kFront || face == BoxFace::kBack) {
    return dx1 == 2 && dy1 == 2 && (second ? (dx2 == 0 && dy2 == 2) : (dx2 == 2 && dy2 == 0));
  }
  if (face == BoxFace::kSide) return dx1 == 0 && dy1 == 2 && dx2 == 0 && dy2 == (second ? 0 : 2);
  return dx1 == 2 && dy1 == 0 && dy2 == 0 && dx2 == (second ? 2 : 0);
}

// Box face lines are nearly all of a box-mode file (a full 255 x 8 font
// gives 2.6 million of them), so they have a quicker way through than the
// templates. A triangle of a face has one shape, so its first corner and
// its template tell all six corner fields; each field is the one text a
// field may show for its value. So a line is checked by its length, its
// literal bytes in six masked chunks, and its six fields against the
// texts of the values that its first corner and its shape give. A line
// that fails any of these goes the general way, which accepts it or says
// what is wrong with it. The tables are made from the templates, the field
// reader and unitSquareShape themselves, so this way accepts only lines
// the general one accepts, and tells the same facts of them.
class BoxLines {
 public:
  static constexpr std::size_t kLength = 88;  // without the line end
  // The line's bytes are compared sixteen at a time, the last chunk
  // overlapping the one before; the compiler uses the machine's vector
  // instructions for them where it has any.
  using Chunk = std::uint64_t __attribute__((vector_size(16)));
  static constexpr std::array<std::size_t, 6> kChunkAt = {0, 16, 32, 48, 64, kLength - 16};
  static constexpr std::size_t kCorners = 6;  // x and y of three corners
  static constexpr std::size_t kFieldWidth = 5;

  struct Template {
    std::array<Chunk, kChunkAt.size()> bytes{};
    std::array<Chunk, kChunkAt.size()> mask{};
    BoxFace face = BoxFace::kNone;
    bool second = false;
    bool planar = false;  // first or second by order, not by its z values
    // Whether corners 2 and 3 lie one unit on from corner 1 (else level
    // with it) in x and y (dx2, dy2, dx3, dy3), for a first triangle and
    // for a second; unitSquareShape allows no other offsets.
    std::array<std::array<std::uint8_t, 4>, 2> step{};
    // What the line is, for a first triangle and for a second.
    std::array<BoxFaceShape, 2> facts{};
  };

  // The one text of a corner field for a value: the field's five bytes as
  // a word with zero bytes after them (all bits set, which no field
  // matches, for a value no field can show), and the number it reads as
  // (its text in textBytes_, kPrimitiveTextReadable bytes readable).
  struct Text {
    std::uint64_t field = 0;
    SceneNumber number;
  };

  static const BoxLines& get() {
    static const BoxLines lines;
    return lines;
  }

  bool usable() const { return usable_; }
  // The template a line with `tag` ({F} ...) and `split` at kSplitAt can
  // only be, or null.
  const Template* pick(char tag, char split) const {
    const int i =
        index_[std::size_t{static_cast<unsigned char>(tag)} * 2 + (split == splitSecond_)];
    return i < 0 ? nullptr : &templates_[static_cast<std::size_t>(i)];
  }
  // Where the corner fields are (the constructor checks that the
  // templates have them there; as constants they cost no loads).
  static constexpr std::array<std::size_t, kCorners> kCornerAt = {20, 26, 39, 45, 58, 64};
  // The byte that tells the two triangles of a side, upper or lower face
  // apart: the sign of the last z.
  static constexpr std::size_t kSplitAt = 70;

  // The value in halves that a field "###.5" holds if it is well written
  // (checked against text() afterwards); in the range text() takes.
  int halves(const char* field) const {
    const auto byte = [&](int i) { return static_cast<unsigned char>(field[i]); };
    const int size = hundreds_[byte(0)] + tens_[byte(1)] + ones_[byte(2)] + 1;
    return byte(0) == '-' || byte(1) == '-' ? -size : size;
  }
  // The text of a value in halves, from -kMost - 4 to kMost + 4.
  const Text& text(int halves) const {
    return texts_[static_cast<std::size_t>(halves + kMost + 4)];
  }

  static std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

  // The field's five bytes of the word load() gives at its start.
  std::uint64_t fieldMask() const { return fieldMask_; }

  static Chunk loadChunk(const char* at) {
    Chunk chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    return chunk;
  }

  static bool literalMatch(const char* line, const Template& t) {
    Chunk differ = {0, 0};
    for (std::size_t i = 0; i < kChunkAt.size(); ++i) {
      differ |= (loadChunk(line + kChunkAt[i]) ^ t.bytes[i]) & t.mask[i];
    }
    return (differ[0] | differ[1]) == 0;
  }

 private:
  static constexpr int kMost = 1999;        // halves of 999.5, the widest field
  static constexpr std::size_t kTagAt = 5;  // "    {F}": the face's letter

  BoxLines() {
    index_.fill(-1);
    bool split = false;
    const auto& general = boxTemplates();
    // The templates' shared layout: one length, corner fields at the same
    // places, and the byte that tells the two triangles of a side, upper
    // or lower face apart.
    for (std::size_t t = 0; t < general.size(); ++t) {
      const BoxTemplate& box = general[t];
      const std::string_view pattern = box.line.pattern();
      if (pattern.size() != kLength || box.line.fieldCount() != kCorners) return;
      std::string mask(kLength, '\xFF');
      for (std::size_t i = 0; i < kCorners; ++i) {
        const std::size_t at = box.line.fieldOffset(i);
        if (at != kCornerAt[i] || pattern.substr(at, kFieldWidth) != "###.#") return;
        mask.replace(at, kFieldWidth, kFieldWidth, '\0');
      }
      Template& fast = templates_[t];
      for (std::size_t i = 0; i < kChunkAt.size(); ++i) {
        fast.bytes[i] = loadChunk(pattern.data() + kChunkAt[i]);
        fast.mask[i] = loadChunk(mask.data() + kChunkAt[i]);
      }
      fast.face = box.face;
      fast.second = box.second;
      fast.planar = box.face == BoxFace::kFront || box.face == BoxFace::kBack;
      fast.facts[0] = {box.face, false, box.z};
      fast.facts[1] = {box.face, true, box.z};
      for (int second = 0; second < 2; ++second) {
        if (!stepsOf(box.face, second != 0, fast.step[static_cast<std::size_t>(second)])) return;
      }
      const std::size_t tag = static_cast<unsigned char>(pattern[kTagAt]);
      if (!box.second) {
        index_[tag * 2] = static_cast<int>(t);
        index_[tag * 2 + 1] = static_cast<int>(t);
        continue;
      }
      // A second triangle follows its first template and differs from it
      // in one byte.
      const std::string_view before = general[t - 1].line.pattern();
      std::size_t differ = kLength;
      for (std::size_t i = 0; i < kLength; ++i) {
        if (before[i] == pattern[i]) continue;
        if (differ != kLength || before[kTagAt] != pattern[kTagAt]) return;
        differ = i;
      }
      if (differ != kSplitAt || (split && splitSecond_ != pattern[differ])) return;
      split = true;
      splitSecond_ = pattern[differ];
      index_[tag * 2 + 1] = static_cast<int>(t);
    }
    if (!split) return;

    for (int c = '0'; c <= '9'; ++c) {
      hundreds_[static_cast<std::size_t>(c)] = (c - '0') * 200;
      tens_[static_cast<std::size_t>(c)] = (c - '0') * 20;
      ones_[static_cast<std::size_t>(c)] = (c - '0') * 2;
    }
    fieldMask_ = load("\xFF\xFF\xFF\xFF\xFF\0\0");
    // Each value's text, kept only where the field reader takes it back as
    // that value; a value without one keeps a text no field matches.
    for (int h = -kMost - 4; h <= kMost + 4; ++h) {
      Text& text = texts_[static_cast<std::size_t>(h + kMost + 4)];
      text.field = ~std::uint64_t{0};
      if ((h & 1) == 0 || h < -kMost || h > kMost) continue;
      const std::string number = (h < 0 ? "-" : "") + std::to_string((h < 0 ? -h : h) / 2) + ".5";
      if (number.size() > kFieldWidth) continue;
      const std::string written = std::string(kFieldWidth - number.size(), ' ') + number;
      SceneNumber read;
      if (!LineTemplate::parseField(written, 1, read) || read.value != h * 0.5 ||
          read.text != number) {
        continue;
      }
      char word[8] = {};
      std::memcpy(word, written.data(), kFieldWidth);
      text.field = load(word);
      char* const bytes = textBytes_[static_cast<std::size_t>(h + kMost + 4)].data();
      std::memcpy(bytes, number.data(), number.size());
      text.number = {std::string_view(bytes, number.size()), read.value};
    }
    usable_ = true;
  }

  // The one offset of corners 2 and 3 that unitSquareShape takes for the
  // triangle, as steps; false when there is not exactly one, or it is not
  // made of steps of a unit.
  static bool stepsOf(BoxFace face, bool second, std::array<std::uint8_t, 4>& steps) {
    int found = 0;
    for (int i = 0; i < 625; ++i) {
      const int h[6] = {0, 0, i % 5 - 2, i / 5 % 5 - 2, i / 25 % 5 - 2, i / 125 - 2};
      if (!unitSquareShape(face, second, h)) continue;
      for (std::size_t k = 0; k < 4; ++k) {
        if (h[k + 2] != 0 && h[k + 2] != 2) return false;
        steps[k] = h[k + 2] == 2;
      }
      ++found;
    }
    return found == 1;
  }

  std::array<Template, 8> templates_{};
  std::array<int, 512> index_{};
  char splitSecond_ = 0;
  std::array<int, 256> hundreds_{};  // a digit's share of a field's halves
  std::array<int, 256> tens_{};
  std::array<int, 256> ones_{};
  std::array<Text, 2 * kMost + 9> texts_{};
  std::array<std::array<char, kPrimitiveTextReadable>, 2 * kMost + 9> textBytes_{};
  std::uint64_t fieldMask_ = 0;
  bool usable_ = false;
};

// The pixel modes a file can be in; each file uses one.
enum class Family { kNone, kSphere, kSquare, kDotScaleFirst, kDotTranslateFirst, kBox };

const char* familyName(Family family) {
  switch (family) {
    case Family::kSphere:
      return "sphere lines (SPHERE)";
    case Family::kSquare:
      return "square lines (TRIANGLE)";
    case Family::kDotScaleFirst:
      return "dot lines (QUADRIC Sphere SCALE ... TRANSLATE)";
    case Family::kDotTranslateFirst:
      return "dot lines (QUADRIC Sphere TRANSLATE ... SCALE)";
    case Family::kBox:
      return "box face lines ({F} {B} {l} {t} {b} TRIANGLE)";
    case Family::kNone:
      break;
  }
  return "no primitive lines";
}

// The comment glyphray writes after "DECLARE Char_XX = " for a code.
std::string commentFor(int code) {
  if ((code & 127) < 32) return "";
  if (code == '{') return "{left-curly}";
  if (code == '}') return "{right-curly}";
  return std::string("{") + static_cast<char>(code) + "}";
}

class Reader {
 public:
  Reader(LineSource& lines, const std::string& name, SceneVisitor& visitor, SceneReading reading)
      : lines_(lines),
        name_(name),
        visitor_(visitor),
        quick_(reading == SceneReading::kQuick && BoxLines::get().usable()) {}

  void run() {
    readHeader();
    std::string_view line;
    while (lines_.next(line)) {
      if (!line.empty()) fail("an empty line before the next DECLARE, or the end of the file");
      readBlock();
    }
    visitor_.finish(summary_);
  }

 private:
  [[noreturn]] void fail(const std::string& expected) const {
    throw ToolError(name_ + ":" + std::to_string(lines_.number()) + ": " + expected + " expected");
  }

  [[noreturn]] void failAt(const std::string& message) const {
    throw ToolError(name_ + ":" + std::to_string(lines_.number()) + ": " + message);
  }

  // The next line; `expected` says what it should be, for the message when
  // the file ends there.
  std::string_view nextLine(std::string_view expected) {
    std::string_view line;
    if (!lines_.next(line)) {
      throw ToolError(name_ + ":" + std::to_string(lines_.number() + 1) + ": the file ends where " +
                      std::string(expected) + " was expected");
    }
    return line;
  }

  void expectExactly(std::string_view wanted) {
    std::string_view line = nextLine(wanted);
    if (line != wanted) fail("\"" + std::string(wanted) + "\"");
  }

  [[noreturn]] void failOverflow(std::string_view marked, const std::string& why) const {
    failAt(
        "the number \"" + shown(marked) +
        "\" was too wide for its field (glyphray marks that with %), so its value is lost: " + why);
  }

  void readHeader() {
    std::string_view first = nextLine("the header line \"{'FONT.fnt' is ... }\"");
    parseFirstHeaderLine(first);
    header_.firstLine = first;

    std::string_view second = nextLine("the header line \"{ X-size=...}\"");
    SceneNumber sizes[3];
    if (!kSizesLine.match(second, sizes)) {
      fail("the header line \"" + std::string(kSizesLine.pattern()) + "\"");
    }
    header_.xSize = static_cast<int>(sizes[0].value);
    header_.ySize = static_cast<int>(sizes[1].value);
    header_.bytesPerChar = static_cast<int>(sizes[2].value);
    header_.secondLine = second;
    // Each size is one byte of the font's header: a field the template
    // accepts but no byte gives (a sign, 256 and more) is not glyphray's.
    for (const SceneNumber& size : sizes) {
      if (size.value < 0 || size.value > 255) {
        failAt("a size from 0 to 255 (one byte of the font's header) expected");
      }
    }
    if (header_.ySize == 0) {
      failAt(
          "Y-size 0: glyphray stops such a font before its first character, so the file "
          "declares nothing to show");
    }
    visitor_.header(header_);
  }

  // "{'NAME.fnt' is ####, bytes long, ### characters, starting  @ ### }".
  // The size field is only shown there and may carry the overflow marker
  // (any font of 10,000 bytes or more); the count and the first code are
  // checked against the blocks that follow.
  void parseFirstHeaderLine(std::string_view line) {
    static const LineTemplate tail(" bytes long, ### characters, starting  @ ### }");
    const std::string expected =
        "the header line \"{'FONT.fnt' is ####, bytes long, ### "
        "characters, starting  @ ### }\"";
    if (line.size() < 4 + tail.pattern().size() || line.substr(0, 2) != "{'") fail(expected);
    SceneNumber numbers[2];
    if (!tail.match(line.substr(line.size() - tail.pattern().size()), numbers)) fail(expected);
    std::string_view rest = line.substr(2, line.size() - 2 - tail.pattern().size());
    std::size_t is = rest.rfind("' is ");
    if (is == std::string_view::npos) fail(expected);
    std::string_view size = rest.substr(is + 5);
    if (size.empty() || size.find_first_not_of(" 0123456789,%E+-") != std::string_view::npos) {
      fail(expected);
    }
    header_.charCount = static_cast<int>(numbers[0].value);
    header_.firstCode = static_cast<int>(numbers[1].value);
    if (header_.charCount < 1 || header_.charCount > 256 || header_.firstCode < 0 ||
        header_.firstCode > 255) {
      failAt("a character count of 1 to 256 and a first code of 0 to 255 expected in the header");
    }
  }

  void readBlock() {
    const int code = header_.firstCode + summary_.glyphs;
    if (summary_.glyphs == header_.charCount) {
      fail("the end of the file after the " + std::to_string(header_.charCount) +
           " characters the header announces,");
    }
    std::string name = objectNameOf(code);
    std::string declare = "DECLARE " + name + " = ";
    if ((code & 127) >= 32 && code > 255) {
      failAt(
          "a character code above 255 whose comment glyphray cannot write; the scene file "
          "is cut short");
    }
    declare += commentFor(code);
    std::string_view line = nextLine("\"" + shown(declare) + "\"");
    if (line != declare) {
      fail("\"" + shown(declare) + "\" (character " + std::to_string(summary_.glyphs + 1) +
           " of the font, code " + std::to_string(code) + ")");
    }
    GlyphStart start;
    start.code = code & 255;
    start.name = std::string_view(line).substr(8, 7);
    start.comment = std::string_view(line).substr(declare.size() - commentFor(code).size());
    start.line = lines_.number();
    visitor_.glyphStart(start);

    expectExactly("   OBJECT");
    expectExactly("       UNION");
    for (;;) {
      if (family_ == Family::kBox && quick_) readBoxRun();
      line = nextLine("a primitive line or \"       END_UNION\"");
      if (line == "       END_UNION") break;
      readPrimitive(line);
    }
    if (pairOpen_) fail("the second triangle of the pair begun on the line before");

    GlyphEnd end;
    end.code = code & 255;
    line = nextLine("\"       SCALE <...>\"");
    if (!kScaleLine.match(line, end.scale.data())) {
      std::string_view marked = kScaleLine.overflowIn(line);
      if (!marked.empty()) {
        failOverflow(marked,
                     "the scale of a font of Y-size 1 (10) does not fit; convert a "
                     "font of Y-size 2 or more");
      }
      fail("\"" + std::string(kScaleLine.pattern()) + "\"");
    }
    const double scale = 10.0 / header_.ySize;
    for (const SceneNumber& number : end.scale) {
      if (number.text != end.scale[0].text || std::fabs(number.value - scale) > 0.6e-7) {
        failAt("the scale 10 / Y-size = " + std::to_string(scale) +
               " in all three components of SCALE expected");
      }
    }
    end.line = lines_.number();
    expectExactly("       COLOR Red");
    end.color = "Red";
    expectExactly("   END_OBJECT");
    visitor_.glyphEnd(end);
    ++summary_.glyphs;
  }

  void readPrimitive(std::string_view line) {
    // One primitive object for all lines: every field the visitor reads is
    // set anew, and clearing the whole object per line would cost more than
    // reading the line.
    ScenePrimitive& primitive = primitive_;
    primitive.line = lines_.number();
    primitive.secondOfPair = false;
    primitive.face = BoxFace::kNone;
    primitive.scaleFirst = true;
    Family family = Family::kNone;
    SceneNumber* fields = fields_.data();
    if (line.size() > 5 && line.substr(0, 5) == "    {") {
      family = Family::kBox;
      readBoxFace(line, primitive);
    } else if (kSphereLine.match(line, fields)) {
      family = Family::kSphere;
      primitive.kind = PrimitiveKind::kSphere;
      primitive.number[0] = fields[0];
      primitive.number[1] = fields[1];
      primitive.number[2] = kZero;
      primitive.number[3] = kPlusHalf;
    } else if (kSquareLine.match(line, fields)) {
      family = Family::kSquare;
      primitive.kind = PrimitiveKind::kSquare;
      for (std::size_t corner = 0; corner < 3; ++corner) {
        primitive.number[corner * 3] = fields[corner * 2];
        primitive.number[corner * 3 + 1] = fields[corner * 2 + 1];
        primitive.number[corner * 3 + 2] = kZero;
      }
      checkPair(primitive, BoxFace::kNone, false);
    } else if (kDotScaleFirstLine.match(line, fields) ||
               kDotTranslateFirstLine.match(line, fields)) {
      bool scaleFirst = line.compare(25, 5, "SCALE") == 0;
      family = scaleFirst ? Family::kDotScaleFirst : Family::kDotTranslateFirst;
      primitive.kind = PrimitiveKind::kDot;
      primitive.scaleFirst = scaleFirst;
      primitive.number[0] = kPlusHalf;
      primitive.number[1] = kPlusHalf;
      primitive.number[2] = kHundredth;
      primitive.number[3] = fields[0];
      primitive.number[4] = fields[1];
      primitive.number[5] = kZero;
    } else {
      for (const LineTemplate* known :
           {&kSphereLine, &kSquareLine, &kDotScaleFirstLine, &kDotTranslateFirstLine}) {
        std::string_view marked = known->overflowIn(line);
        if (!marked.empty()) {
          failOverflow(marked,
                       "sphere and dot lines hold coordinates up to 99; convert the "
                       "font in box or square mode, or a narrower font");
        }
      }
      fail(
          "a primitive line as glyphray writes it (SPHERE, TRIANGLE, QUADRIC Sphere or a "
          "box face) or \"       END_UNION\"");
    }
    if (family_ == Family::kNone) {
      family_ = family;
      familyLine_ = lines_.number();
      summary_.anyPrimitive = true;
      summary_.kind = primitive.kind;
    } else if (family != family_) {
      fail(std::string(familyName(family_)) + " like the file's first primitive line (line " +
           std::to_string(familyLine_) + ")");
    }
    ++summary_.primitives;
    visitor_.primitive(primitive);
  }

  void readBoxFace(std::string_view line, ScenePrimitive& primitive) {
    SceneNumber* fields = fields_.data();
    // The tag picks the template, or the two of a face whose triangles
    // differ only in their fixed z values.
    std::size_t first = 0;
    std::size_t count = 2;
    switch (line[5]) {
      case 'F':
        count = 1;
        break;
      case 'B':
        first = 1;
        count = 1;
        break;
      case 'l':
        first = 2;
        break;
      case 't':
        first = 4;
        break;
      case 'b':
        first = 6;
        break;
      default:
        count = 0;
    }
    for (std::size_t i = first; i < first + count; ++i) {
      const BoxTemplate& box = boxTemplates()[i];
      if (!box.line.match(line, fields)) continue;
      primitive.kind = PrimitiveKind::kBoxFace;
      primitive.face = box.face;
      for (std::size_t corner = 0; corner < 3; ++corner) {
        primitive.number[corner * 3] = fields[corner * 2];
        primitive.number[corner * 3 + 1] = fields[corner * 2 + 1];
        primitive.number[corner * 3 + 2] = box.z[corner];
      }
      checkPair(primitive, box.face, box.second);
      return;
    }
    fail(
        "a box face line \"    {F}   TRIANGLE <###.# ###.# -0.5> ... END_TRIANGLE\" as "
        "glyphray writes it");
  }

  // A triangle of a pair (see unitSquareShape): `second` is known from the
  // line's fixed z values where the two lines differ in them ({l} {t} {b}),
  // else from the order.
  void checkPair(ScenePrimitive& primitive, BoxFace face, bool second) {
    int h[6];
    bool onGrid = true;
    for (std::size_t corner = 0; corner < 3; ++corner) {
      for (std::size_t axis = 0; axis < 2; ++axis) {
        double twice = primitive.number[corner * 3 + axis].value * 2;
        int value = static_cast<int>(twice);
        onGrid = onGrid && value == twice && (value & 1) != 0;
        h[corner * 2 + axis] = value;
      }
    }
    if (!onGrid) fail("corner coordinates on the pixel grid (halves: x.5)");
    const bool planar = face == BoxFace::kNone || face == BoxFace::kFront || face == BoxFace::kBack;
    if (planar) second = pairOpen_;
    if (!unitSquareShape(face, second, h))
      fail("the corners of one triangle of a unit square face");
    if (!pairs(face, second, h)) {
      fail(second ? "the first triangle of a face before its second"
                  : "the second triangle of the pair begun on the line before");
    }
    primitive.secondOfPair = second;
  }

  // Takes a triangle of shape known good into the open pair; false (and
  // nothing changed) when it does not pair.
  bool pairs(BoxFace face, bool second, const int* h) {
    if (second) {
      if (!pairOpen_ || pairFace_ != face || pairX_ != h[0] || pairY_ != h[1]) return false;
      pairOpen_ = false;
    } else {
      if (pairOpen_) return false;
      pairOpen_ = true;
      pairFace_ = face;
      pairX_ = h[0];
      pairY_ = h[1];
    }
    return true;
  }

  // Reads the box face lines that follow while they pass BoxLines' checks
  // and the input already read holds them, and hands them on in runs;
  // leaves the first other line, and any line whose checks fail, to the
  // general way.
  void readBoxRun() {
    const BoxLines& box = BoxLines::get();
    std::size_t count = 0;
    while (readBoxLine(box, run_[count])) {
      if (++count == run_.size()) {
        visitor_.boxFaces(run_.data(), count);
        count = 0;
      }
    }
    if (count > 0) visitor_.boxFaces(run_.data(), count);
  }

  // The next line as a box face into `face`, when it passes; false (and
  // nothing read, though `face` may have changed) otherwise.
  bool readBoxLine(const BoxLines& box, BoxFaceLine& face) {
    const std::string_view rest = lines_.buffered();
    if (rest.size() < BoxLines::kLength + 2) return false;
    const char* const p = rest.data();
    std::size_t step = BoxLines::kLength + 1;
    if (p[BoxLines::kLength] == '\r') {
      if (p[BoxLines::kLength + 1] != '\n') return false;
      ++step;
    } else if (p[BoxLines::kLength] != '\n') {
      return false;
    }
    const BoxLines::Template* t = box.pick(p[5], p[BoxLines::kSplitAt]);
    if (t == nullptr || !BoxLines::literalMatch(p, *t)) return false;
    const bool second = t->planar ? pairOpen_ : t->second;
    const std::array<std::uint8_t, 4>& steps = t->step[second];
    const int h[2] = {box.halves(p + BoxLines::kCornerAt[0]),
                      box.halves(p + BoxLines::kCornerAt[1])};
    // Four texts serve the six fields: x and y, and a unit on from each.
    const BoxLines::Text* const xs[2] = {&box.text(h[0]), &box.text(h[0] + 2)};
    const BoxLines::Text* const ys[2] = {&box.text(h[1]), &box.text(h[1] + 2)};
    const BoxLines::Text* const texts[BoxLines::kCorners] = {
        xs[0], ys[0], xs[steps[0]], ys[steps[1]], xs[steps[2]], ys[steps[3]]};
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < BoxLines::kCorners; ++i) {
      differ |= (BoxLines::load(p + BoxLines::kCornerAt[i]) & box.fieldMask()) ^ texts[i]->field;
      face.xy[i] = &texts[i]->number;
    }
    if (differ != 0 || !pairs(t->face, second, h)) return false;

    lines_.skipLine(step);
    face.line = lines_.number();
    face.shape = &t->facts[second];
    ++summary_.primitives;
    return true;
  }

  LineSource& lines_;
  const std::string& name_;
  SceneVisitor& visitor_;
  const bool quick_;  // box face lines through readBoxRun()
  SceneHeader header_;
  SceneSummary summary_;
  Family family_ = Family::kNone;
  long familyLine_ = 0;
  ScenePrimitive primitive_;
  std::array<BoxFaceLine, 32> run_;  // box face lines on their way to the visitor
  std::array<SceneNumber, 6> fields_;
  bool pairOpen_ = false;
  BoxFace pairFace_ = BoxFace::kNone;
  int pairX_ = 0;
  int pairY_ = 0;
};

}  // namespace

std::string objectNameOf(int code) {
  return std::string("Char_") + kHexDigits[(code >> 4) & 15] + kHexDigits[code & 15];
}

ScenePrimitive primitiveOf(const BoxFaceLine& line) {
  ScenePrimitive primitive;
  primitive.kind = PrimitiveKind::kBoxFace;
  primitive.face = line.shape->face;
  primitive.secondOfPair = line.shape->secondOfPair;
  primitive.line = line.line;
  for (std::size_t corner = 0; corner < 3; ++corner) {
    primitive.number[corner * 3] = *line.xy[corner * 2];
    primitive.number[corner * 3 + 1] = *line.xy[corner * 2 + 1];
    primitive.number[corner * 3 + 2] = line.shape->z[corner];
  }
  return primitive;
}

void readScene(int fd, const std::string& name, SceneVisitor& visitor, SceneReading reading) {
  LineSource lines(fd, name);
  Reader(lines, name, visitor, reading).run();
}

void readScene(std::string_view bytes, const std::string& name, SceneVisitor& visitor,
               SceneReading reading) {
  LineSource lines(bytes, name);
  Reader(lines, name, visitor, reading).run();
}

}  // namespace glyphray
