/*
 * Tests decimalDigits, which turns an integer, single or double into a sign, a string of digits
 * and a power of ten e, so that the value reads as digits times 10^e. Fixed tables of integers and
 * reals go through one shared helper, while infinities and NaN are checked apart by their special
 * marker. Two sweeps over powers of two then compare the result with properties that can be
 * computed independently. The last test compares random doubles with referenceDigits, field by
 * field.
 */
#include "output/decimal_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "output/reference_digits.h"

namespace glyphray {
namespace {

// One table row: 123.45 is expected as sign ' ', digits "12345" and e -2, that is 12345 times
// 10^-2.
struct DigitsCase {
  const char* name;
  TemplateValue value;
  // A space for values that are not negative, a minus otherwise; negative zero expects the space.
  char sign;
  // Reals drop trailing zeros into e, so 1e22 is "1" with e 22, while integers keep theirs, so 100
  // is "100" with e 0.
  const char* digits;
  int e;
};

// A failure is reported at a line in this helper, so the row's name in each message is what tells
// the cases apart.
void expectDigits(const DigitsCase& c) {
  const DecimalDigits d = decimalDigits(c.value);
  EXPECT_EQ(d.sign, c.sign) << c.name;
  EXPECT_EQ(d.text(), c.digits) << c.name;
  EXPECT_EQ(d.e, c.e) << c.name;
  EXPECT_EQ(d.special, DecimalDigits::Special::kNone) << c.name;
}

TEST(DecimalDigitsTest, IntegersGiveTheirExactDigits) {
  // The minimum values matter because their magnitude does not fit their own type: int16 -32768
  // expects "32768", one more than an int16 can hold.
  const DigitsCase cases[] = {
      {"int16 0", TemplateValue::int16(0), ' ', "0", 0},
      {"int16 7", TemplateValue::int16(7), ' ', "7", 0},
      {"int16 -1", TemplateValue::int16(-1), '-', "1", 0},
      {"int16 100 keeps its zeros", TemplateValue::int16(100), ' ', "100", 0},
      {"int16 max", TemplateValue::int16(32767), ' ', "32767", 0},
      {"int16 min", TemplateValue::int16(-32768), '-', "32768", 0},
      {"int32 4103", TemplateValue::int32(4103), ' ', "4103", 0},
      {"int32 max", TemplateValue::int32(2147483647), ' ', "2147483647", 0},
      {"int32 min", TemplateValue::int32(std::numeric_limits<std::int32_t>::min()), '-',
       "2147483648", 0},
  };
  for (const DigitsCase& c : cases) expectDigits(c);
}

// Expected digits worked out with exact rational arithmetic, one value per
// step of the algorithm that can go wrong: the added 922 units (2.675,
// 0.15), the raise of k just below a power of ten (1e-6, 1e24, 1e200),
// singles from their exact value, and the ends of both ranges.
TEST(DecimalDigitsTest, RealsFollowTheScalingSteps) {
  // Singles are expanded from their exact binary value, not from the literal. 0.45f is
  // 0.449999988079071044921875; its first sixteen digits, 4499999880790710, lose the trailing
  // zero, which leaves fifteen digits and e -15.
  const DigitsCase cases[] = {
      {"zero", TemplateValue::dbl(0.0), ' ', "0", 0},
      {"negative zero", TemplateValue::dbl(-0.0), ' ', "0", 0},
      {"single negative zero", TemplateValue::single(-0.0f), ' ', "0", 0},
      {"1.0", TemplateValue::dbl(1.0), ' ', "1", 0},
      {"0.1", TemplateValue::dbl(0.1), ' ', "1", -1},
      {"2.675 just below the half", TemplateValue::dbl(2.675), ' ', "2675", -3},
      {"0.15 just below the half", TemplateValue::dbl(0.15), ' ', "15", -2},
      {"0.45", TemplateValue::dbl(0.45), ' ', "45", -2},
      {"single 0.45", TemplateValue::single(0.45f), ' ', "449999988079071", -15},
      {"single 0.95", TemplateValue::single(0.95f), ' ', "949999988079071", -15},
      {"10/7", TemplateValue::dbl(10.0 / 7), ' ', "1428571428571429", -15},
      {"single 10/7", TemplateValue::single(10.0f / 7), ' ', "1428571462631226", -15},
      {"10/3", TemplateValue::dbl(10.0 / 3), ' ', "3333333333333333", -15},
      {"single 0.1", TemplateValue::single(0.1f), ' ', "1000000014901161", -16},
      {"single -0.04", TemplateValue::single(-0.04f), '-', "3999999910593033", -17},
      {"single 99.995", TemplateValue::single(99.995f), ' ', "9999500274658203", -14},
      {"single 999.95", TemplateValue::single(999.95f), ' ', "9999500122070312", -13},
      {"123.45", TemplateValue::dbl(123.45), ' ', "12345", -2},
      {"-0.000123", TemplateValue::dbl(-0.000123), '-', "123", -6},
      {"123456789", TemplateValue::dbl(123456789.0), ' ', "123456789", 0},
      {"2^53", TemplateValue::dbl(0x1p53), ' ', "9007199254740992", 0},
      {"2^64 cut after sixteen digits", TemplateValue::dbl(0x1p64), ' ', "1844674407370955", 4},
      {"largest double below 1", TemplateValue::dbl(0x1.fffffffffffffp-1), ' ', "9999999999999999",
       -16},
      {"1e22 is exact", TemplateValue::dbl(1e22), ' ', "1", 22},
      {"1e23 lies 8e-17 below", TemplateValue::dbl(1e23), ' ', "9999999999999999", 7},
      {"1e24 lies 2e-17 below: k raised", TemplateValue::dbl(1e24), ' ', "1", 24},
      {"1e-6 lies 5e-17 below: k raised", TemplateValue::dbl(1e-6), ' ', "1", -6},
      {"1e200: k raised", TemplateValue::dbl(1e200), ' ', "1", 200},
      {"-1e-300", TemplateValue::dbl(-1e-300), '-', "1", -300},
      {"largest double", TemplateValue::dbl(std::numeric_limits<double>::max()), ' ',
       "1797693134862316", 293},
      {"smallest normal double", TemplateValue::dbl(std::numeric_limits<double>::min()), ' ',
       "2225073858507201", -323},
      {"smallest subnormal double", TemplateValue::dbl(std::numeric_limits<double>::denorm_min()),
       ' ', "4940656458412465", -339},
      {"three times the smallest subnormal", TemplateValue::dbl(0x0.0000000000003p-1022), ' ',
       "148219693752374", -337},
      {"largest single", TemplateValue::single(std::numeric_limits<float>::max()), ' ',
       "3402823466385289", 23},
      {"smallest subnormal single", TemplateValue::single(std::numeric_limits<float>::denorm_min()),
       ' ', "1401298464324817", -60},
  };
  for (const DigitsCase& c : cases) expectDigits(c);
}

TEST(DecimalDigitsTest, NonFiniteValuesAreMarkedAndCarryNoDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(decimalDigits(inf).special, DecimalDigits::Special::kInfinity);
  EXPECT_EQ(decimalDigits(-inf).special, DecimalDigits::Special::kInfinity);
  // Both infinities share one marker, so only the sign tells them apart.
  EXPECT_EQ(decimalDigits(-inf).sign, '-');
  EXPECT_EQ(decimalDigits(std::numeric_limits<double>::quiet_NaN()).special,
            DecimalDigits::Special::kNotANumber);
  EXPECT_EQ(decimalDigits(TemplateValue::single(std::numeric_limits<float>::infinity())).special,
            DecimalDigits::Special::kInfinity);
}

// Every power of two: D has no leading zero and n + e is the number of
// integer digits, floor(log10 x) + 1, which checks the choice of k and the
// power of ten used across the whole exponent range.
TEST(DecimalDigitsTest, ExponentMatchesTheMagnitudeOverTheWholeRange) {
  // From the smallest subnormal, 2^-1074, to the largest power of two a double holds, 2^1023.
  for (int b = -1074; b <= 1023; ++b) {
    const DecimalDigits d = decimalDigits(std::ldexp(1.0, b));
    ASSERT_NE(d.digits[0], '0') << b;
    // The long constant is log10(2). The floor matters for negative b: for 2^-1 it gives -1, plus
    // 1 is 0, which matches 0.5 as "5" with n 1 and e -1. Truncation would give 1.
    const auto integerDigits =
        static_cast<int>(std::floor(static_cast<long double>(b) * 0.30102999566398119521L)) + 1;
    ASSERT_EQ(d.n + d.e, integerDigits) << "2^" << b;
  }
}

// 2^b for b up to 53 is an integer of at most 16 digits, none of them a
// trailing zero: D is exactly its decimal form.
TEST(DecimalDigitsTest, ShortIntegersInDoublesGiveTheirExactDigits) {
  // 53 is the last exponent that fits sixteen digits: 2^54 is 18014398509481984, seventeen digits.
  for (int b = 0; b <= 53; ++b) {
    const DecimalDigits d = decimalDigits(std::ldexp(1.0, b));
    // The shift is done in 64 bits because a plain int could not hold the larger powers.
    ASSERT_EQ(d.text(), std::to_string(std::uint64_t{1} << b)) << b;
    ASSERT_EQ(d.e, 0) << b;
  }
}

TEST(DecimalDigitsTest, RandomDoublesMatchTheExactComputation) {
  // The fixed seed lets a failing value come back on the next run of the same build.
  std::mt19937_64 random(20240611);
  // Magnitudes run from 2^-16 up to, but not including, 2^16.
  std::uniform_int_distribution<int> exponent(-16, 15);
  for (int i = 0; i < 100000; ++i) {
    // The mask keeps the sign bit and the 52 fraction bits and clears the exponent field, which is
    // then filled with 1007 to 1038 (bias 1023). That field is neither all zeros nor all ones, so
    // no zero, subnormal, infinity or NaN arises.
    const std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFFu) |
                               (static_cast<std::uint64_t>(1023 + exponent(random)) << 52);
    const double value = std::bit_cast<double>(bits);
    const testing::ReferenceDigits expected = testing::referenceDigits(value);
    const DecimalDigits d = decimalDigits(value);
    ASSERT_EQ(d.sign, expected.sign) << value;
    // Hexfloat prints the double exactly, so the failing input can be rebuilt from the message.
    ASSERT_EQ(d.text(), expected.digits) << std::hexfloat << value;
    ASSERT_EQ(d.e, expected.e) << std::hexfloat << value;
  }
}

}  // namespace
}  // namespace glyphray
