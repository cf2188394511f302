#include "output/decimal_digits.h"

#include <array>
#include <bit>
#include <cstdint>

namespace glyphray {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// A positive binary floating-point number with a 64-bit significand, as the
// scaling step holds f: value = mantissa * 2^exponent, mantissa in
// [2^63, 2^64).
struct Extended {
  std::uint64_t mantissa;
  int exponent;
};

// 10^j ~= (high * 2^64 + low) * 2^exponent, high with its top bit set.
struct PowerOfTen {
  std::uint64_t high;
  std::uint64_t low;
  int exponent;
};

// For x in [2^-1074, 2^1024) the first k tried lies in [-323, 308] and the
// second one above it, so 10^-k is needed for -k in [-309, 323].
constexpr int kMinPower = -310;
constexpr int kMaxPower = 323;
constexpr int kPowerCount = kMaxPower - kMinPower + 1;

// A 256-bit significand, limb[3] most significant, used only to build the
// table: the extra 128 bits absorb the truncation of each step, so every
// rounded entry is within one unit of its last place of the exact power.
struct Wide {
  std::uint64_t limb[4];
};

constexpr PowerOfTen roundToPower(const Wide& w, int exponent) {
  std::uint64_t high = w.limb[3];
  std::uint64_t low = w.limb[2];
  if ((w.limb[1] >> 63) != 0) {
    ++low;
    if (low == 0) {
      ++high;
      if (high == 0) {
        high = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  return PowerOfTen{high, low, exponent + 128};
}

constexpr std::array<PowerOfTen, kPowerCount> makePowersOfTen() {
  std::array<PowerOfTen, kPowerCount> table{};
  const Wide one{{0, 0, 0, std::uint64_t{1} << 63}};

  // Upwards: multiply by ten, then shift the overflow back into 256 bits.
  Wide w = one;
  int exponent = -255;
  for (int j = 0; j <= kMaxPower; ++j) {
    table[static_cast<std::size_t>(j - kMinPower)] = roundToPower(w, exponent);
    Wide product{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
      const Uint128 p = static_cast<Uint128>(w.limb[i]) * 10 + carry;
      product.limb[i] = static_cast<std::uint64_t>(p);
      carry = static_cast<std::uint64_t>(p >> 64);
    }
    int shift = 0;
    while ((carry >> shift) != 0) ++shift;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t above = i < 3 ? product.limb[i + 1] : carry;
      w.limb[i] = (product.limb[i] >> shift) | (above << (64 - shift));
    }
    exponent += shift;
  }

  // Downwards: w * 16 / 10 lies in [1.6, 3.2) * 2^255; keep 256 bits.
  w = one;
  exponent = -255;
  for (int j = -1; j >= kMinPower; --j) {
    std::uint64_t scaled[5] = {w.limb[0] << 4, (w.limb[1] << 4) | (w.limb[0] >> 60),
                               (w.limb[2] << 4) | (w.limb[1] >> 60),
                               (w.limb[3] << 4) | (w.limb[2] >> 60), w.limb[3] >> 60};
    std::uint64_t quotient[5] = {};
    std::uint64_t remainder = 0;
    for (int i = 4; i >= 0; --i) {
      const Uint128 current = (static_cast<Uint128>(remainder) << 64) | scaled[i];
      quotient[i] = static_cast<std::uint64_t>(current / 10);
      remainder = static_cast<std::uint64_t>(current % 10);
    }
    const int shift = quotient[4] != 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
      w.limb[i] = shift == 0 ? quotient[i] : (quotient[i] >> 1) | (quotient[i + 1] << 63);
    }
    exponent += shift - 4;
    table[static_cast<std::size_t>(j - kMinPower)] = roundToPower(w, exponent);
  }
  return table;
}

constexpr std::array<PowerOfTen, kPowerCount> kPowersOfTen = makePowersOfTen();

// 0.1 with a 64-bit significand, rounded to nearest.
constexpr Extended kOneTenth{0xCCCCCCCCCCCCCCCDu, -67};

// Half a unit of the sixteenth digit in units of 2^-64: 2^64 / 10^16 / 2 is
// 922.34. Added to f before the digits are taken off one by one (each by
// truncation), it rounds the sixteenth digit to nearest.
constexpr std::uint64_t kAddedUnits = 922;
// f at or above 1 - kAddedUnits * 2^-64 would round to 1.0: the value's
// first digit then stands one place higher (an exponent of -64 means f in
// [0.5, 1)).
constexpr std::uint64_t kRaiseThreshold = ~std::uint64_t{0} - (kAddedUnits - 1);

// floor(b * log10(2)); exact for |b| <= 1200, which covers every double.
constexpr int floorLog10Pow2(int b) {
  return (b * 78913) >> 18;
}

// Rounds top * 2^64 + next (+ a nonzero remainder below when `sticky`),
// whose top bit is set, to 64 bits: to nearest, ties to even.
Extended roundToExtended(std::uint64_t top, std::uint64_t next, bool sticky, int exponent) {
  const bool half = (next >> 63) != 0;
  const bool above = (next << 1) != 0 || sticky;
  if (half && (above || (top & 1) != 0)) {
    ++top;
    if (top == 0) {
      top = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return Extended{top, exponent + 64};
}

// x * 10^-k rounded to 64 bits, x = mantissa * 2^exponent with a normalised
// mantissa.
Extended scale(std::uint64_t mantissa, int exponent, int k) {
  const PowerOfTen& power = kPowersOfTen[static_cast<std::size_t>(-k - kMinPower)];
  const Uint128 upper = static_cast<Uint128>(mantissa) * power.high;
  const Uint128 lower = static_cast<Uint128>(mantissa) * power.low;
  const Uint128 middle = (lower >> 64) + static_cast<std::uint64_t>(upper);
  std::uint64_t p2 =
      static_cast<std::uint64_t>(upper >> 64) + static_cast<std::uint64_t>(middle >> 64);
  std::uint64_t p1 = static_cast<std::uint64_t>(middle);
  std::uint64_t p0 = static_cast<std::uint64_t>(lower);
  int e = exponent + power.exponent + 64;
  if ((p2 >> 63) == 0) {
    p2 = (p2 << 1) | (p1 >> 63);
    p1 = (p1 << 1) | (p0 >> 63);
    p0 <<= 1;
    --e;
  }
  return roundToExtended(p2, p1, p0 != 0, e);
}

Extended multiply(Extended a, Extended b) {
  const Uint128 product = static_cast<Uint128>(a.mantissa) * b.mantissa;
  std::uint64_t top = static_cast<std::uint64_t>(product >> 64);
  std::uint64_t next = static_cast<std::uint64_t>(product);
  int e = a.exponent + b.exponent;
  if ((top >> 63) == 0) {
    top = (top << 1) | (next >> 63);
    next <<= 1;
    --e;
  }
  return roundToExtended(top, next, false, e);
}

// value / 2^shift rounded to nearest, ties to even; shift < 64.
std::uint64_t shiftRounded(std::uint64_t value, int shift) {
  if (shift == 0) return value;
  const std::uint64_t kept = value >> shift;
  const std::uint64_t rest = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

}  // namespace

DecimalDigits decimalDigits(std::int32_t value) {
  DecimalDigits d;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    d.sign = '-';
    magnitude = 0u - magnitude;
  }
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int i = 0; i < n; ++i) d.digits[i] = reversed[n - 1 - i];
  d.n = n;
  return d;
}

DecimalDigits decimalDigits(double value) {
  DecimalDigits d;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    d.special =
        fraction == 0 ? DecimalDigits::Special::kInfinity : DecimalDigits::Special::kNotANumber;
    d.sign = negative && fraction == 0 ? '-' : ' ';
    return d;
  }
  if (biased == 0 && fraction == 0) return d;
  d.sign = negative ? '-' : ' ';

  // x = mantissa * 2^exponent with mantissa in [2^63, 2^64); subnormals
  // are normalised the same way.
  std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  int exponent = biased == 0 ? -1074 : biased - 1075;
  const int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  exponent -= shift;

  // With 2^b <= x < 2^(b+1), k is floorLog10Pow2(b) + 1 or one more.
  int k = floorLog10Pow2(exponent + 63) + 1;
  Extended f = scale(mantissa, exponent, k);
  if (f.exponent >= -63) {
    ++k;
    f = scale(mantissa, exponent, k);
  }
  if (f.exponent == -64 && f.mantissa >= kRaiseThreshold) {
    ++k;
    f = multiply(f, kOneTenth);
  }

  // f >= 0.1 makes the exponent at least -67, so at most three bits go.
  std::uint64_t units = shiftRounded(f.mantissa, -64 - f.exponent) + kAddedUnits;
  for (char& digit : d.digits) {
    const Uint128 tenfold = static_cast<Uint128>(units) * 10;
    digit = static_cast<char>('0' + static_cast<int>(tenfold >> 64));
    units = static_cast<std::uint64_t>(tenfold);
  }
  int n = DecimalDigits::kMaxDigits;
  while (n > 1 && d.digits[n - 1] == '0') --n;
  d.n = n;
  d.e = k - n;
  return d;
}

DecimalDigits decimalDigits(const TemplateValue& value) {
  switch (value.kind) {
    case TemplateValue::Kind::kInt16:
      return decimalDigits(std::int32_t{value.i16});
    case TemplateValue::Kind::kInt32:
      return decimalDigits(value.i32);
    case TemplateValue::Kind::kSingle:
      return decimalDigits(static_cast<double>(value.f32));
    case TemplateValue::Kind::kDouble:
      return decimalDigits(value.f64);
    case TemplateValue::Kind::kText:
      break;
  }
  return DecimalDigits{};
}

}  // namespace glyphray
