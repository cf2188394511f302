#include "output/number_rendering.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "output/line_room.h"

namespace glyphray {
namespace {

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

constexpr int kMantissaBits = 23;
// 2|f| = mantissa * 2^(exponent - kTwiceShift) for the mantissa with its
// implicit bit and the biased exponent: the bias 127 and the 23 fraction
// bits, less one for the doubling.
constexpr int kTwiceShift = 127 + kMantissaBits - 1;
// The halves taken: |2f| < 2^30, where the 24-bit mantissa moves left by
// at most 6.
constexpr int kTwiceLimitBits = 30;

// Whether the single `f` is a whole multiple of 0.5 with |2f| < 2^30;
// `twice` gets 2f. Read off the bits: the pixel lines pass millions of
// singles through here, and this avoids a round trip through the
// floating-point unit for each.
inline bool twiceOfSingle(float f, std::int64_t& twice) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude == 0) {
    twice = 0;
    return true;
  }
  const int exponent = static_cast<int>(magnitude >> kMantissaBits);
  // Biased exponent 0 with a nonzero magnitude is a subnormal, never a half;
  // too large an exponent includes the infinities and not-a-number.
  if (exponent == 0 || exponent - kTwiceShift > kTwiceLimitBits - (kMantissaBits + 1)) {
    return false;
  }
  const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
  const int shift = kTwiceShift - exponent;  // to the right
  std::int64_t value;
  if (shift <= 0) {
    value = static_cast<std::int64_t>(mantissa) << -shift;
  } else {
    if (shift > kMantissaBits || (mantissa & ((1u << shift) - 1)) != 0) return false;
    value = static_cast<std::int64_t>(mantissa >> shift);
  }
  twice = (bits >> 31) != 0 ? -value : value;
  return true;
}

constexpr std::uint64_t kPowersOfTen[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};

// The number of decimal digits of v < 2^32, one for zero; no branches, as
// the digit counts of neighbouring values vary.
int digitCount(std::uint64_t v) {
  v |= 1;
  // 1233 / 4096 is log10(2) to within 0.02%, so the guess is
  // floor(bit_width(v) * log10(2)): v's digit count or one less, which the
  // comparison with the power of ten settles.
  const int guess = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return guess + (v >= kPowersOfTen[guess] ? 1 : 0);
}

}  // namespace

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
    // Blanks and zeros go in whole blocks that the following characters
    // overwrite, saving exact-length copies on the program's hottest path.
    std::memset(p, ' ', kNumberBlock);
    p += positions - width;
  }
  char* const end = p + width;
  char* const first = writeDigitsBackwards(whole, end);
  if (negative) first[-1] = '-';
  p = end;
  if (f.hasPoint) {
    *p++ = '.';
    std::memset(p, '0', kNumberBlock);
    *p = half ? '5' : '0';
    p += f.fractionDigits;
  }
  return p;
}

char exponentLetter(TemplateValue::Kind kind) {
  return kind == TemplateValue::Kind::kDouble ? 'D' : 'E';
}

}  // namespace glyphray
