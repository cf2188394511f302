// The decimal digits of a double worked out with exact integer arithmetic,
// to check the formatter's digits against: x / 10^k is formed as one exact
// quotient of 128-bit integers instead of through a table of powers of ten.
// Covers doubles of magnitude in [2^-16, 2^16), where that quotient fits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace glyphray::testing {

struct ReferenceDigits {
  char sign = ' ';
  std::string digits;
  int e = 0;
};

namespace reference_detail {

__extension__ typedef unsigned __int128 Uint128;

// value = mantissa * 2^exponent, mantissa in [2^63, 2^64).
struct Binary64 {
  std::uint64_t mantissa;
  int exponent;
};

inline Uint128 powerOfTen(int k) {
  Uint128 r = 1;
  for (int i = 0; i < k; ++i) r *= 10;
  return r;
}

// (q + a little when `inexact`) * 2^exponent to 64 significant bits,
// nearest, ties to even; q has more than 64 bits.
inline Binary64 roundTo64Bits(Uint128 q, bool inexact, int exponent) {
  int length = 0;
  for (Uint128 t = q; t != 0; t >>= 1) ++length;
  const int drop = length - 64;
  Uint128 kept = q >> drop;
  const Uint128 rest = q & ((Uint128{1} << drop) - 1);
  const Uint128 half = Uint128{1} << (drop - 1);
  if (rest > half || (rest == half && (inexact || (kept & 1) != 0))) ++kept;
  exponent += drop;
  if ((kept >> 64) != 0) {
    kept >>= 1;
    ++exponent;
  }
  return {static_cast<std::uint64_t>(kept), exponent};
}

// x * 10^-k to 64 bits, x = m * 2^q with q in [-68, -37].
inline Binary64 scaled(std::uint64_t m, int q, int k) {
  Uint128 numerator = static_cast<Uint128>(m) << (q + 70);
  Uint128 denominator = 1;
  if (k >= 0) {
    denominator = powerOfTen(k);
  } else {
    numerator *= powerOfTen(-k);
  }
  return roundTo64Bits(numerator / denominator, numerator % denominator != 0, -70);
}

// x >= 10^j, exactly.
inline bool atLeastPowerOfTen(std::uint64_t m, int q, int j) {
  if (j >= 0) return static_cast<Uint128>(m) >= (powerOfTen(j) << -q);
  return static_cast<Uint128>(m) * powerOfTen(-j) >= (Uint128{1} << -q);
}

}  // namespace reference_detail

// The sign, the digits and the exponent that the steps of the digit
// algorithm give for `value`; |value| must be zero or in [2^-16, 2^16).
inline ReferenceDigits referenceDigits(double value) {
  using namespace reference_detail;
  ReferenceDigits r;
  if (value == 0) {
    r.digits = "0";
    return r;
  }
  r.sign = std::signbit(value) ? '-' : ' ';
  int q = 0;
  const double fraction = std::frexp(std::fabs(value), &q);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  q -= 53;

  // k: 10^(k-1) <= x < 10^k.
  int k = 0;
  while (atLeastPowerOfTen(m, q, k)) ++k;
  while (!atLeastPowerOfTen(m, q, k - 1)) --k;

  Binary64 f = scaled(m, q, k);
  if (f.exponent >= -63) {  // rounded up to 1
    ++k;
    f = scaled(m, q, k);
  }
  if (f.exponent == -64 && f.mantissa >= ~std::uint64_t{0} - 921) {
    ++k;
    f = roundTo64Bits(static_cast<Uint128>(f.mantissa) * 0xCCCCCCCCCCCCCCCDu, false,
                      f.exponent - 67);
  }
  const int shift = -64 - f.exponent;
  Uint128 units = f.mantissa >> shift;
  if (shift > 0) {
    const std::uint64_t rest = f.mantissa & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  units += 922;
  for (int i = 0; i < 16; ++i) {
    units *= 10;
    r.digits += static_cast<char>('0' + static_cast<int>(units >> 64));
    units &= ~std::uint64_t{0};
  }
  while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
  r.e = k - static_cast<int>(r.digits.size());
  return r;
}

}  // namespace glyphray::testing
