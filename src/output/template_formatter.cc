#include "output/template_formatter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "output/decimal_digits.h"

namespace glyphray {
namespace {

// ---------------------------------------------------------------------------
// Scanning

constexpr int kMaxNumericFieldLength = 24;

enum class ScanResult : std::uint8_t { kField, kEnd, kFieldTooLong };

// Where the characters of a numeric field are going once its prefix is read.
enum class FieldState : std::uint8_t { kIntegerPart, kFractionPart, kSuffix };

bool numericFieldStartsAt(std::string_view t, std::size_t i) {
  if (i >= t.size()) return false;
  const bool hasNext = i + 1 < t.size();
  switch (t[i]) {
    case '#':
      return true;
    case '.':
      return hasNext && t[i + 1] == '#';
    case '$':
      return hasNext && t[i + 1] == '$';
    case '*':
      return hasNext && t[i + 1] == '*';
    default:
      return false;
  }
}

// Reads the numeric field that starts at `pos` (numericFieldStartsAt() is
// true there), leaving `pos` after it.
ScanResult scanNumericField(std::string_view t, std::size_t& pos, bool leadingPlus,
                            TemplateField& field) {
  field = TemplateField{};
  field.leadingPlus = leadingPlus;
  int positions = leadingPlus ? 1 : 0;
  int fraction = 0;
  FieldState state = FieldState::kIntegerPart;
  switch (t[pos]) {
    case '#':
      positions += 1;
      pos += 1;
      break;
    case '.':
      field.hasPoint = true;
      state = FieldState::kFractionPart;
      pos += 1;
      break;
    case '$':
      field.dollar = true;
      positions += 2;
      pos += 2;
      break;
    case '*':
      field.asteriskFill = true;
      positions += 2;
      pos += 2;
      if (pos < t.size() && t[pos] == '$') {
        field.dollar = true;
        positions += 1;
        pos += 1;
      }
      break;
    default:
      break;
  }
  while (state != FieldState::kSuffix && pos < t.size()) {
    const char ch = t[pos];
    if (state == FieldState::kIntegerPart) {
      switch (ch) {
        case ',':
          field.thousands = true;
          [[fallthrough]];
        case '#':
          ++positions;
          ++pos;
          continue;
        case '.':
          field.hasPoint = true;
          state = FieldState::kFractionPart;
          ++pos;
          continue;
        default:
          state = FieldState::kSuffix;
          continue;
      }
    }
    if (ch == '#') {
      ++fraction;
      ++pos;
    } else {
      state = FieldState::kSuffix;
    }
  }
  if (t.compare(pos, 5, "^^^^^") == 0) {
    field.exponentDigits = 3;
    pos += 5;
  } else if (t.compare(pos, 4, "^^^^") == 0) {
    field.exponentDigits = 2;
    pos += 4;
  }
  if (!leadingPlus && pos < t.size() && (t[pos] == '-' || t[pos] == '+')) {
    field.trailingSign =
        t[pos] == '-' ? TemplateField::TrailingSign::kMinus : TemplateField::TrailingSign::kPlus;
    ++pos;
  }
  if (positions + (field.hasPoint ? 1 : 0) + fraction > kMaxNumericFieldLength) {
    return ScanResult::kFieldTooLong;
  }
  field.positions = static_cast<std::uint8_t>(positions);
  field.fractionDigits = static_cast<std::uint8_t>(fraction);
  return ScanResult::kField;
}

// Appends the literal text from `pos` to the next field to `literal` and
// reads that field into `field`, leaving `pos` after it; or appends the rest
// of the template (kEnd); or stops in front of an over-long numeric field.
ScanResult scanToField(std::string_view t, std::size_t& pos, std::string& literal,
                       TemplateField& field) {
  while (pos < t.size()) {
    const char ch = t[pos];
    // The last character starts nothing but a one-character field.
    if (pos + 1 == t.size() && ch != '#' && ch != '!' && ch != '&') {
      literal += ch;
      ++pos;
      break;
    }
    switch (ch) {
      case '#':
      case '.':
      case '$':
      case '*':
        if (numericFieldStartsAt(t, pos)) {
          const std::size_t start = pos;
          const ScanResult result = scanNumericField(t, pos, false, field);
          if (result == ScanResult::kFieldTooLong) pos = start;
          return result;
        }
        break;
      case '+':
        if (numericFieldStartsAt(t, pos + 1)) {
          const std::size_t start = pos;
          ++pos;
          const ScanResult result = scanNumericField(t, pos, true, field);
          if (result == ScanResult::kFieldTooLong) pos = start;
          return result;
        }
        break;
      case '!':
      case '&':
        field = TemplateField{};
        field.kind = TemplateField::Kind::kString;
        field.width = ch == '!' ? 1 : TemplateField::kWholeText;
        ++pos;
        return ScanResult::kField;
      case '\\': {
        std::size_t close = pos + 1;
        while (close < t.size() && t[close] == ' ') ++close;
        if (close < t.size() && t[close] == '\\') {
          field = TemplateField{};
          field.kind = TemplateField::Kind::kString;
          field.width = static_cast<int>(close - pos + 1);
          pos = close + 1;
          return ScanResult::kField;
        }
        break;
      }
      case '_':
        // Never the last character here, so there is one to take.
        literal += t[pos + 1];
        pos += 2;
        continue;
      default:
        break;
    }
    literal += ch;
    ++pos;
  }
  return ScanResult::kEnd;
}

// ---------------------------------------------------------------------------
// Rendering

// Room for one rendered numeric field: two markers, 28 characters for sign,
// dollar, digits and separators, the leading "0", the point, 23 fraction
// digits, five for the exponent and the trailing sign make 61; the shortcut
// below also writes whole blocks past its end.
constexpr std::size_t kMaxNumberText = 128;

// Literal text is copied in one first piece of kLiteralPiece bytes (most
// literal text is shorter) and blocks of kCopyBlock after it, past its end:
// the stored literals carry kLiteralPiece bytes of padding, and whatever
// receives them as much room.
constexpr std::size_t kLiteralPiece = 32;
constexpr std::size_t kCopyBlock = 16;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `v` ending just before `end`; returns the
// first one.
char* writeDigitsBackwards(std::uint64_t v, char* end) {
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (v >= 10) {
    const std::size_t pair = static_cast<std::size_t>(v) * 2;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

char* repeat(char* p, char ch, int count) {
  for (int i = 0; i < count; ++i) *p++ = ch;
  return p;
}

void setZero(DecimalDigits& d) {
  d.digits[0] = '0';
  d.n = 1;
  d.e = 0;
}

// Cuts D to its first `keep` digits, raising the kept digits by one unit in
// their last place when the first dropped digit is 5 or more. A value that
// drops to zero keeps its sign.
void keepDigits(DecimalDigits& d, int keep) {
  if (keep >= d.n) return;
  if (keep < 0) {
    setZero(d);
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.e += d.n - keep;
  d.n = keep;
  if (!up) {
    if (keep == 0) setZero(d);
    return;
  }
  int i = keep - 1;
  while (i >= 0 && d.digits[i] == '9') {
    d.digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++d.digits[i];
    return;
  }
  // All nines, or nothing kept: one unit of the next higher place.
  d.e += keep;
  d.digits[0] = '1';
  d.n = 1;
}

// The sign as the field shows it, and whether it stands in front.
struct SignPlacement {
  char sign;
  bool inFront;
};

SignPlacement placeSign(const TemplateField& f, char sign) {
  if (sign == ' ' && (f.leadingPlus || f.trailingSign == TemplateField::TrailingSign::kPlus)) {
    sign = '+';
  }
  return {sign, sign != ' ' && f.trailingSign == TemplateField::TrailingSign::kNone};
}

// The part before the point: marker or fill, sign, "$", the `m` integer
// digits of `d` (then zeros), separators, and the "0" that a value below one
// gets when a position is free for it. `c` is the width all that needs.
char* writeIntegerPart(const TemplateField& f, const DecimalDigits& d, SignPlacement sign, int m,
                       bool separators, int c, char* p) {
  int fill = 0;
  bool leadingZero = false;
  if (c > f.positions) {
    *p++ = '%';
  } else {
    fill = f.positions - c;
    if (m == 0 && fill > 0) {
      leadingZero = true;
      --fill;
    }
  }
  p = repeat(p, f.asteriskFill ? '*' : ' ', fill);
  if (sign.inFront) *p++ = sign.sign;
  if (f.dollar) *p++ = '$';
  for (int i = 0; i < m; ++i) {
    if (separators && i > 0 && (m - i) % 3 == 0) *p++ = ',';
    *p++ = i < d.n ? d.digits[i] : '0';
  }
  if (leadingZero) *p++ = '0';
  return p;
}

// The point and the fraction digits: `zeros` zeros, the digits of D after
// the first `used`, then zeros to the field's end.
char* writeFractionPart(const TemplateField& f, const DecimalDigits& d, int used, int zeros,
                        char* p) {
  if (!f.hasPoint) return p;
  *p++ = '.';
  const int width = f.fractionDigits;
  zeros = std::min(zeros, width);
  p = repeat(p, '0', zeros);
  const int shown = std::max(0, std::min(d.n - used, width - zeros));
  std::memcpy(p, d.digits + used, static_cast<std::size_t>(shown));
  p += shown;
  return repeat(p, '0', width - zeros - shown);
}

char* writeExponentForm(const TemplateField& f, const DecimalDigits& value, SignPlacement sign,
                        char letter, int exponentDigits, char* p) {
  const bool signPlace = f.trailingSign == TemplateField::TrailingSign::kNone;
  int a = std::max(0, f.positions - (f.dollar ? 1 : 0) - (signPlace ? 1 : 0));
  int t = a + f.fractionDigits;
  if (t == 0) a = t = 1;
  DecimalDigits d = value;
  int exponent = 0;
  if (d.isZero()) {
    a = std::min(a, 1);
  } else {
    keepDigits(d, t);
    exponent = d.n + d.e - a;
  }
  const int c = a + (sign.inFront ? 1 : 0) + (f.dollar ? 1 : 0);
  p = writeIntegerPart(f, d, sign, a, false, c, p);
  p = writeFractionPart(f, d, std::min(a, d.n), 0, p);
  *p++ = letter;
  *p++ = exponent < 0 ? '-' : '+';
  // |exponent| stays below 400 for every double; the place that does not
  // fit shows "%".
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (exponentDigits == 3) {
    *p++ = magnitude >= 1000 ? '%' : static_cast<char>('0' + magnitude / 100);
  }
  *p++ = (exponentDigits == 2 && magnitude >= 100) ? '%'
                                                   : static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
  return p;
}

// Renders a numeric value into a numeric field; at most kMaxNumberText
// characters.
char* renderNumber(const TemplateField& f, const DecimalDigits& value, char letter, char* p) {
  const SignPlacement sign = placeSign(f, value.sign);
  if (value.special != DecimalDigits::Special::kNone) {
    *p++ = '%';
    if (value.sign == '-') *p++ = '-';
    const char* text = value.special == DecimalDigits::Special::kInfinity ? "INF" : "NAN";
    std::memcpy(p, text, 3);
    return p + 3;
  }
  if (f.exponentDigits != 0) {
    p = writeExponentForm(f, value, sign, letter, f.exponentDigits, p);
  } else {
    DecimalDigits d = value;
    keepDigits(d, d.n + d.e + f.fractionDigits);
    const int m = d.isZero() ? 0 : std::max(0, d.n + d.e);
    const int separators = f.thousands && m > 0 ? (m - 1) / 3 : 0;
    const int c = m + separators + (sign.inFront ? 1 : 0) + (f.dollar ? 1 : 0);
    if (c - f.positions >= 5) {
      *p++ = '%';
      p = writeExponentForm(f, value, sign, letter, 2, p);
    } else {
      p = writeIntegerPart(f, d, sign, m, f.thousands, c, p);
      p = writeFractionPart(f, d, std::min(m, d.n), d.n + d.e < 0 ? -(d.n + d.e) : 0, p);
    }
  }
  if (f.trailingSign != TemplateField::TrailingSign::kNone) *p++ = sign.sign;
  return p;
}

// Values below 2^31 in magnitude that are whole or halves: the digits need no
// scaling. Gives twice the value.
// Whether the single `f` is a whole multiple of 0.5 below 2^30 in
// magnitude; `twice` gets 2f. Read off the bits: the pixel lines pass
// millions of singles through here, and this avoids a round trip through
// the floating-point unit for each.
inline bool twiceOfSingle(float f, std::int64_t& twice) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude == 0) {
    twice = 0;
    return true;
  }
  // |f| = mantissa * 2^(exponent - 150), so 2|f| = mantissa * 2^(exponent - 149).
  const int exponent = static_cast<int>(magnitude >> 23);
  if (exponent == 0 || exponent >= 149 + 7) return false;  // tiny, huge, or not a number
  const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
  const int shift = 149 - exponent;
  std::int64_t value;
  if (shift <= 0) {
    value = static_cast<std::int64_t>(mantissa) << -shift;
  } else {
    if (shift > 23 || (mantissa & ((1u << shift) - 1)) != 0) return false;
    value = static_cast<std::int64_t>(mantissa >> shift);
  }
  twice = (bits >> 31) != 0 ? -value : value;
  return true;
}

bool halfIntegral(const TemplateValue& v, std::int64_t& twice) {
  double x;
  switch (v.kind) {
    case TemplateValue::Kind::kInt16:
      twice = 2 * std::int64_t{v.i16};
      return true;
    case TemplateValue::Kind::kInt32:
      twice = 2 * std::int64_t{v.i32};
      return true;
    case TemplateValue::Kind::kSingle:
      return twiceOfSingle(v.f32, twice);
    case TemplateValue::Kind::kDouble:
      x = 2.0 * v.f64;
      break;
    default:
      return false;
  }
  if (!(x > -4294967296.0 && x < 4294967296.0)) return false;
  twice = static_cast<std::int64_t>(x);
  return static_cast<double>(twice) == x;
}

constexpr std::uint64_t kPowersOfTen[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};

// The number of decimal digits of v < 2^32, one for zero; no branches, as
// the digit counts of neighbouring values vary.
int digitCount(std::uint64_t v) {
  v |= 1;
  const int guess = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return guess + (v >= kPowersOfTen[guess] ? 1 : 0);
}

// The shortcut for a plain field and a half-integral value: what
// renderNumber() writes then, without the digit scaling. Returns nullptr
// for the exponent fallback and for a zero without a free position for its
// "0", which the general path renders. Blanks and
// zeros go in fixed-size blocks that the following characters overwrite,
// saving exact-length copy calls on the program's hottest path.
char* renderHalfIntegral(const TemplateField& f, std::int64_t twice, char* p) {
  const bool negative = twice < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(twice) : static_cast<std::uint64_t>(twice);
  std::uint64_t whole = magnitude >> 1;
  bool half = (magnitude & 1) != 0;
  if (f.fractionDigits == 0 && half) {
    ++whole;  // a half rounds away from zero
    half = false;
  }
  // Right-aligned in the positions: blanks, the sign, the digits ("0" for
  // zero).
  const int positions = f.positions;
  const int width = digitCount(whole) + (negative ? 1 : 0);
  const int excess = width - positions;
  if (excess > 0) {
    // One to four positions too few: the marker, then the whole number.
    // Further out the exponent form takes over, and a zero that does not
    // fit leaves out its "0": both for the general path.
    if (excess > 4 || whole == 0) return nullptr;
    *p++ = '%';
  } else {
    std::memset(p, ' ', 32);
    p += positions - width;
  }
  char* const end = p + width;
  char* const first = writeDigitsBackwards(whole, end);
  if (negative) first[-1] = '-';
  p = end;
  if (f.hasPoint) {
    *p++ = '.';
    std::memset(p, '0', 32);
    *p = half ? '5' : '0';
    p += f.fractionDigits;
  }
  return p;
}

// Rendering tables. The pixel lines of a large font render millions of
// values that are small halves or whole numbers in a handful of plain field
// shapes; each shape gets one table of the shortcut's renderings, so that a
// whole line is its literal text with the fields dropped in.

// Values from -kTableHalves / 2 to (kTableHalves - 1) / 2, in halves: room
// for every pixel coordinate, as X-size and Y-size are at most 255 (the walk
// reaches x = 256 with the surplus pixels of a row's last byte).
constexpr std::int64_t kTableHalves = 1024;
constexpr std::size_t kTableSize = 2 * kTableHalves;

std::uint32_t fieldWidth(const TemplateField& f) {
  return f.positions + (f.hasPoint ? 1u + f.fractionDigits : 0u);
}

// A table entry is one 64-bit word, so that a rendering is copied whole:
// as the word lies in memory, its first seven bytes hold the rendering's
// characters and the last byte its length.
constexpr std::size_t kMaxEntryText = 7;
constexpr int kLengthShift = std::endian::native == std::endian::little ? 56 : 0;

std::uint32_t entryLength(std::uint64_t entry) {
  return static_cast<std::uint8_t>(entry >> kLengthShift);
}

// An entry not rendered yet.
constexpr std::uint64_t kNotRendered = ~std::uint64_t{0};

// The shortcut's rendering of the value twice / 2 in the plain field `f`
// as a table entry: length 0 where the shortcut gives none or one longer
// than an entry holds (the general path then renders the value).
std::uint64_t tableEntry(const TemplateField& f, std::int64_t twice) {
  char text[kMaxNumberText];
  const char* end = renderHalfIntegral(f, twice, text);
  char bytes[8] = {};
  if (end != nullptr && end - text <= static_cast<std::ptrdiff_t>(kMaxEntryText)) {
    const auto length = static_cast<std::size_t>(end - text);
    std::memcpy(bytes, text, length);
    bytes[7] = static_cast<char>(length);
  }
  std::uint64_t entry;
  std::memcpy(&entry, bytes, sizeof entry);
  return entry;
}

// The table for the shape of the plain field `f`, kept for the life of the
// program; its entries are rendered as values first need them, so that a
// run pays only for the values its fonts use.
std::uint64_t* renderingTable(const TemplateField& f) {
  struct Table {
    std::uint8_t positions;
    bool hasPoint;
    std::uint8_t fractionDigits;
    std::unique_ptr<std::uint64_t[]> entries;
  };
  // The program has one thread; the tables are not shared between threads.
  static std::vector<Table> tables;
  for (Table& t : tables) {
    if (t.positions == f.positions && t.hasPoint == f.hasPoint &&
        t.fractionDigits == f.fractionDigits) {
      return t.entries.get();
    }
  }
  auto entries = std::make_unique<std::uint64_t[]>(kTableSize);
  std::fill_n(entries.get(), kTableSize, kNotRendered);
  tables.push_back(Table{f.positions, f.hasPoint, f.fractionDigits, std::move(entries)});
  return tables.back().entries.get();
}

// The bytes of a rendering `width` characters long in an entry, by width.
constexpr std::uint64_t widthMask(std::size_t width) {
  const std::uint64_t low = width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
  return std::endian::native == std::endian::little ? low : ~(~std::uint64_t{0} >> (8 * width));
}
constexpr std::uint64_t kWidthMasks[] = {widthMask(0), widthMask(1), widthMask(2), widthMask(3),
                                         widthMask(4), widthMask(5), widthMask(6), widthMask(7)};

// Copies literal text of a prepared template to p in whole pieces (it is
// readable and p writable kLiteralPiece bytes past its end); returns its
// end.
inline char* copyLiteral(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, kLiteralPiece);
  for (std::size_t i = kLiteralPiece; i < length; i += kCopyBlock) {
    std::memcpy(p + i, text + i, kCopyBlock);
  }
  return p + length;
}

char exponentLetter(TemplateValue::Kind kind) {
  return kind == TemplateValue::Kind::kDouble ? 'D' : 'E';
}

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
    if (static_cast<std::size_t>(buffer_ + kSize - p) < length) {
      p = flush(p);
      if (length > kSize) {
        out_.append(text, length);
        return p;
      }
    }
    return copyLiteral(p, text, length);
  }

  char* put(char* p, const char* text, std::size_t length) {
    if (static_cast<std::size_t>(buffer_ + kSize - p) < length) {
      p = flush(p);
      if (length > kSize) {
        out_.append(text, length);
        return p;
      }
    }
    std::memcpy(p, text, length);
    return p + length;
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
  static constexpr std::size_t kSize = 512;
  std::string& out_;
  // kSize for the text, and room for the last block of a literal.
  char buffer_[kSize + kLiteralPiece];
};

// Renders one value into one field by the general path, at p (with
// kMaxNumberText free). Returns the new position, or nullptr with `error`
// set on a mismatch of kinds.
char* renderValue(const TemplateField& field, const TemplateValue& value, LineBuffer& line, char* p,
                  int& error) {
  const bool textValue = value.kind == TemplateValue::Kind::kText;
  if (field.kind == TemplateField::Kind::kNumeric) {
    if (textValue) {
      error = kFormatTypeMismatch;
      return nullptr;
    }
    return renderNumber(field, decimalDigits(value), exponentLetter(value.kind), p);
  }
  if (!textValue) {
    error = kFormatTypeMismatch;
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
      literals_.append(kLiteralPiece, '\0');
      prepareTables();
      return;
    }
    slots_.push_back(Slot{static_cast<std::uint32_t>(begin), length, field.isPlain(), field});
  }
}

void PreparedTemplate::prepareTables() {
  if (endsInTooLongField_ || slots_.empty() || slots_.size() > kMaxTabledFields) return;
  std::string skeleton;
  std::size_t room = tailLength_ + kLiteralPiece;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    const std::uint32_t width = fieldWidth(slot.field);
    if (!slot.plain || width == 0 || width > kMaxEntryText) return;
    skeleton.append(literals_, slot.literalBegin, slot.literalLength);
    // The literal text before a field starts within the skeleton's length,
    // checked below, so its place and length fit a byte.
    tabled_[i] =
        TabledField{renderingTable(slot.field), static_cast<std::uint8_t>(skeleton.size()),
                    static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(slot.literalBegin),
                    static_cast<std::uint8_t>(slot.literalLength)};
    skeleton.append(width, ' ');
    room += slot.literalLength + kMaxEntryText;
  }
  skeleton.append(literals_, tailBegin_, tailLength_);
  // A field's word may reach 7 bytes past the skeleton's end.
  if (skeleton.size() + kMaxEntryText > kSkeletonRoom) return;
  std::copy(skeleton.begin(), skeleton.end(), skeleton_.begin());
  skeletonLength_ = static_cast<std::uint8_t>(skeleton.size());
  tabledCount_ = static_cast<std::uint8_t>(slots_.size());
  tabledRoom_ = static_cast<std::uint32_t>(std::max(room, kSkeletonRoom));
}

// mergeRenderings() and layOut() take the number of fields as a constant
// for the usual lines, so that their loops unroll.

template <std::size_t kFields>
[[gnu::always_inline]] inline bool PreparedTemplate::mergeRenderings(const std::int32_t* twice,
                                                                     char* p) const {
  const std::size_t count = kFields != 0 ? kFields : tabledCount_;
  for (std::size_t i = 0; i < count; ++i) {
    const TabledField& field = tabled_[i];
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) return false;
    const std::uint64_t entry = field.renderings[index];
    if (entryLength(entry) != field.width) return false;
    std::uint64_t around;
    std::memcpy(&around, skeleton_.data() + field.offset, sizeof around);
    const std::uint64_t mask = kWidthMasks[field.width];
    const std::uint64_t word = (entry & mask) | (around & ~mask);
    std::memcpy(p + field.offset, &word, sizeof word);
  }
  return true;
}

template <std::size_t kFields>
[[gnu::always_inline]] inline char* PreparedTemplate::layOut(const std::int32_t* twice,
                                                             char* p) const {
  const std::size_t count = kFields != 0 ? kFields : tabledCount_;
  const char* const literals = literals_.data();
  for (std::size_t i = 0; i < count; ++i) {
    const TabledField& field = tabled_[i];
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) return nullptr;
    const std::uint64_t entry = field.renderings[index];
    // Neither 0 (none) nor kNotRendered.
    if (entryLength(entry) - 1u >= kMaxEntryText) return nullptr;
    p = copyLiteral(p, literals + field.literalBegin, field.literalLength);
    // The whole entry: the following literal text overwrites the rest.
    std::memcpy(p, &entry, sizeof entry);
    p += entryLength(entry);
  }
  return copyLiteral(p, literals + tailBegin_, tailLength_);
}

void PreparedTemplate::renderEntries(const std::int32_t* twice) const {
  for (std::size_t i = 0; i < tabledCount_; ++i) {
    const auto index = static_cast<std::uint64_t>(std::int64_t{twice[i]} + kTableHalves);
    if (index >= kTableSize) continue;
    std::uint64_t& entry = tabled_[i].renderings[index];
    if (entry == kNotRendered) entry = tableEntry(slots_[i].field, twice[i]);
  }
}

char* PreparedTemplate::fillPair(const std::int32_t* twice, char* p) const {
  char* const end = layOut<2>(twice, p);
  return end != nullptr ? end : fillAfterRendering(twice, p);
}

char* PreparedTemplate::fillMany(const std::int32_t* twice, char* p) const {
  std::memcpy(p, skeleton_.data(), kSkeletonRoom);
  const bool merged = tabledCount_ == 6 ? mergeRenderings<6>(twice, p)  // a triangle
                                        : mergeRenderings<0>(twice, p);
  if (merged) return p + skeletonLength_;
  char* const end = layOut<0>(twice, p);
  return end != nullptr ? end : fillAfterRendering(twice, p);
}

char* PreparedTemplate::fillAfterRendering(const std::int32_t* twice, char* p) const {
  // A value out of range, or one not rendered yet.
  renderEntries(twice);
  return layOut<0>(twice, p);
}

bool PreparedTemplate::fillFromTables(std::span<const TemplateValue> values,
                                      std::string& out) const {
  constexpr std::size_t kMaxFields = 16;
  const std::size_t count = values.size();
  if (count > kMaxFields) return false;
  std::int32_t twice[kMaxFields];
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t t;
    if (!halfIntegral(values[i], t) || t < -kTableHalves || t >= kTableHalves) return false;
    twice[i] = static_cast<std::int32_t>(t);
  }
  const std::size_t start = out.size();
  out.resize(start + tabledRoom_);
  const char* end = fillTabled(std::span<const std::int32_t>(twice, count), out.data() + start);
  out.resize(end == nullptr ? start : static_cast<std::size_t>(end - out.data()));
  return end != nullptr;
}

int PreparedTemplate::fill(std::span<const TemplateValue> values, std::string& out,
                           bool shortcuts) const {
  if (values.empty()) return kFormatOk;
  if (shortcuts && tabledCount_ != 0 && values.size() == tabledCount_ &&
      fillFromTables(values, out)) {
    return kFormatOk;
  }
  LineBuffer line(out);
  char* p = line.start();
  const Slot* const slots = slots_.data();
  const std::size_t count = slots_.size();
  const char* const literals = literals_.data();
  std::size_t next = count;  // the pending field; count for none
  int error = kFormatOk;
  for (const TemplateValue& value : values) {
    if (next == count) {
      // An empty template, or one without a usable field, fails here.
      if (count == 0) {
        p = line.putLiteral(p, literals + tailBegin_, tailLength_);
        error = kFormatIllegalFunctionCall;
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
        error = kFormatIllegalFunctionCall;
        break;
      }
    }
  }
  line.flush(p);
  return error;
}

int format(const PreparedTemplate& tmpl, std::span<const TemplateValue> values, std::string& out) {
  return tmpl.fill(values, out, true);
}

int format(const PreparedTemplate& tmpl, std::initializer_list<TemplateValue> values,
           std::string& out) {
  return format(tmpl, std::span<const TemplateValue>(values.begin(), values.size()), out);
}

int formatGeneral(const PreparedTemplate& tmpl, std::span<const TemplateValue> values,
                  std::string& out) {
  return tmpl.fill(values, out, false);
}

int format(std::string_view tmpl, std::span<const TemplateValue> values, std::string& out) {
  if (values.empty()) return kFormatOk;
  return format(PreparedTemplate(tmpl), values, out);
}

int format(std::string_view tmpl, std::initializer_list<TemplateValue> values, std::string& out) {
  return format(tmpl, std::span<const TemplateValue>(values.begin(), values.size()), out);
}

}  // namespace glyphray
