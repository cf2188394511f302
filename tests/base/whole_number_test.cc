/*
 * Pins how text becomes a whole number within a caller's range, and the message shown when it does
 * not. Parsing is all or nothing: one stray blank, sign or letter refuses the whole text.
 */
#include "base/whole_number.h"

#include <gtest/gtest.h>

#include <climits>

namespace glyphray {
namespace {

// Both ends of a range belong to it: 65535 passes for 1..65535 and 65536 does not. The last four
// rows need a 64-bit long; one step past either limit must be refused, not wrapped round.
TEST(WholeNumberTest, OnlyDigitsInRangeAreANumber) {
  const struct {
    std::string text;
    long min;
    long max;
    std::optional<long> value;
  } cases[] = {
      {"5", 1, 65535, 5},
      {"65535", 1, 65535, 65535},
      {"0800", 1, 65535, 800},  // leading zeros: still decimal
      {"0", 1, 65535, std::nullopt},
      {"65536", 1, 65535, std::nullopt},
      {"", 1, 65535, std::nullopt},
      {" 5", 1, 65535, std::nullopt},
      {"5 ", 1, 65535, std::nullopt},
      {"+5", 1, 65535, std::nullopt},
      {"-5", 1, 65535, std::nullopt},
      {"5px", 1, 65535, std::nullopt},
      {"0x10", 1, 65535, std::nullopt},
      {"1e3", 1, 65535, std::nullopt},
      {"\xD9\xA5", 1, 65535, std::nullopt},  // an Arabic-Indic five
      {"99999999999999999999999", 1, 65535, std::nullopt},
      {"-", -10, 10, std::nullopt},
      {"-10", -10, 10, -10},
      {"-11", -10, 10, std::nullopt},
      {"--1", -10, 10, std::nullopt},
      {"-0", -10, 10, 0},
      {"9223372036854775807", 0, LONG_MAX, LONG_MAX},
      {"9223372036854775808", 0, LONG_MAX, std::nullopt},
      {"-9223372036854775808", LONG_MIN, 0, LONG_MIN},
      {"-9223372036854775809", LONG_MIN, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseWholeNumber(c.text, c.min, c.max), c.value)
        << "'" << c.text << "' in " << c.min << ".." << c.max;
  }
}

// Without a fifth argument the message says "a whole number"; with one, that wording takes its
// place. The escape byte must come out as the four characters \x1b.
TEST(WholeNumberTest, TheMessageNamesOptionRangeAndTheTextEscaped) {
  EXPECT_EQ(wholeNumberMessage("--size", " 5", 1, 65535),
            "--size takes a whole number from 1 to 65535, not ' 5'");
  EXPECT_EQ(wholeNumberMessage("--width", "1\x1b[2J", 1, 16384, "a number of pixels"),
            "--width takes a number of pixels from 1 to 16384, not '1\\x1b[2J'");
}

}  // namespace
}  // namespace glyphray
