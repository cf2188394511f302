/*
 * Checks that appendDecimal writes a double as plain decimal text which strtod turns back into the
 * same double. A table of chosen values pins exact texts, a seeded random sweep repeats the round
 * trip and checks the form of the text, and the last test covers NaN and the infinities.
 */
#include "export/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace glyphray {
namespace {

std::string decimalOf(double value) {
  std::string text;
  appendDecimal(text, value);
  return text;
}

TEST(DecimalTextTest, WritesPlainShortestDecimals) {
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {-0.0, "0"},
      {2, "2"},
      {-3, "-3"},
      {0.1, "0.1"},
      {-12.625, "-12.625"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.25 * 7, "8.75"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {123456789.5, "123456789.5"},
      {std::numeric_limits<double>::denorm_min(), nullptr},  // length only
      {-std::numeric_limits<double>::max(), nullptr},
  };
  for (const auto& c : kCases) {
    std::string text = decimalOf(c.value);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.value;
    }
    // The comparison is by value, so -0.0 passes although its text "0" has lost the sign.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
  }
  // Appends, leaving what was there.
  std::string out = "x=";
  appendDecimal(out, 1.5);
  EXPECT_EQ(out, "x=1.5");
}

TEST(DecimalTextTest, EveryValueReadsBackWithoutExponentOrTrailingZero) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    // Scaling by a power of two keeps the random mantissa's bits, so the texts stay long at
    // magnitudes up to 2^30.
    const double value = std::ldexp(mantissa(random), exponent(random));
    const std::string text = decimalOf(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    // Only a text with a point is held to its last character: a whole number such as 100 may end
    // in zero.
    if (text.find('.') != std::string::npos) {
      ASSERT_NE(text.back(), '0') << text;
      ASSERT_NE(text.back(), '.') << text;
    }
  }
}

TEST(DecimalTextTest, RefusesWhatIsNotANumber) {
  for (double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    std::string out;
    EXPECT_THROW(appendDecimal(out, value), std::invalid_argument);
  }
}

}  // namespace
}  // namespace glyphray
