#include "output/template_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/reference_digits.h"

namespace glyphray {
namespace {

TemplateValue i16(int v) {
  return TemplateValue::int16(static_cast<std::int16_t>(v));
}
TemplateValue i32(std::int32_t v) {
  return TemplateValue::int32(v);
}
TemplateValue sgl(float v) {
  return TemplateValue::single(v);
}
TemplateValue dbl(double v) {
  return TemplateValue::dbl(v);
}
TemplateValue txt(std::string_view v) {
  return TemplateValue::text(v);
}

// The tables show a blank as "␣".
std::string blanks(std::string_view shown) {
  static constexpr std::string_view kBlankSign = "\xE2\x90\xA3";
  std::string text;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown.substr(i, kBlankSign.size()) == kBlankSign) {
      text += ' ';
      i += kBlankSign.size();
    } else {
      text += shown[i++];
    }
  }
  return text;
}

struct Outcome {
  std::string text;
  FormatResult error;
};

// Fills the template from its text, prepared, and prepared without the
// half-integral shortcut; all three must give the same bytes and error.
Outcome fill(std::string_view tmpl, std::span<const TemplateValue> values,
             const std::string& prior = "") {
  std::string viaText = prior;
  const FormatResult error = format(tmpl, values, viaText);
  const PreparedTemplate prepared(tmpl);
  std::string viaPrepared = prior;
  EXPECT_EQ(format(prepared, values, viaPrepared), error) << tmpl;
  EXPECT_EQ(viaPrepared, viaText) << tmpl;
  std::string viaGeneral = prior;
  EXPECT_EQ(formatGeneral(prepared, values, viaGeneral), error) << tmpl;
  EXPECT_EQ(viaGeneral, viaText) << tmpl;
  return {viaText, error};
}

struct Case {
  std::string_view tmpl;
  std::vector<TemplateValue> values;
  std::string_view expected;  // "␣" for a blank
  FormatResult error = kFormatOk;
};

void expectCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    const Outcome outcome = fill(c.tmpl, c.values);
    EXPECT_EQ(outcome.text, blanks(c.expected)) << "template \"" << c.tmpl << "\"";
    EXPECT_EQ(outcome.error, c.error) << "template \"" << c.tmpl << "\"";
  }
}

// The worked examples of the rendering rules, row by row, then the examples
// given for their edge cases.
TEST(TemplateFormatterTest, WorkedExamplesAndEdgeCases) {
  const Case cases[] = {
      {"##.##", {sgl(1.0f)}, "␣1.00"},
      {"##.##", {sgl(0.0f)}, "␣0.00"},
      {"##.##", {sgl(12.5f)}, "12.50"},
      {"##.##", {sgl(-1.0f)}, "-1.00"},
      {"##.##", {sgl(0.25f)}, "␣0.25"},
      {"##.##", {sgl(9.995f)}, "␣9.99"},
      {"##.##", {sgl(99.995f)}, "%100.00"},
      {"##.##", {sgl(-10.0f)}, "%-10.00"},
      {"####,", {i32(4103)}, "4,103"},
      {"####,", {i32(999)}, "␣␣999"},
      {"####,", {i32(1000)}, "1,000"},
      {"####,", {i32(9999)}, "9,999"},
      {"####,", {i32(10000)}, "%10,000"},
      {"####,", {i32(65535)}, "%65,535"},
      {"####,", {i32(1234567)}, "%1,234,567"},
      {"####,", {i32(12345678)}, "%␣1235E+04"},
      {"####,", {i32(0)}, "␣␣␣␣0"},
      {"####,", {i32(7)}, "␣␣␣␣7"},
      {"####,", {i32(-1)}, "␣␣␣-1"},
      {"####,", {i32(-999)}, "␣-999"},
      {"####,", {i32(-1000)}, "%-1,000"},
      {"###", {i16(0)}, "␣␣0"},
      {"###", {i16(7)}, "␣␣7"},
      {"###", {i16(99)}, "␣99"},
      {"###", {i16(100)}, "100"},
      {"###", {i16(256)}, "256"},
      {"###", {i16(1000)}, "%1000"},
      {"###", {i16(-1)}, "␣-1"},
      {"###", {i16(-99)}, "-99"},
      {"###", {i16(-100)}, "%-100"},
      {"###", {i16(32767)}, "%32767"},
      {"###", {i16(-32768)}, "%-32768"},
      {"##", {i16(0)}, "␣0"},
      {"##", {i16(7)}, "␣7"},
      {"##", {i16(99)}, "99"},
      {"##", {i16(100)}, "%100"},
      {"##", {i16(-1)}, "-1"},
      {"##", {i16(-10)}, "%-10"},
      {"###.#", {sgl(0.0f)}, "␣␣0.0"},
      {"###.#", {sgl(0.5f)}, "␣␣0.5"},
      {"###.#", {sgl(-0.5f)}, "␣-0.5"},
      {"###.#", {sgl(12.5f)}, "␣12.5"},
      {"###.#", {sgl(100.5f)}, "100.5"},
      {"###.#", {sgl(999.5f)}, "999.5"},
      {"###.#", {sgl(1000.5f)}, "%1000.5"},
      {"###.#", {sgl(-99.5f)}, "-99.5"},
      {"###.#", {sgl(-100.5f)}, "%-100.5"},
      {"###.#", {sgl(0.25f)}, "␣␣0.3"},
      {"###.#", {sgl(-0.25f)}, "␣-0.3"},
      {"###.#", {sgl(0.95f)}, "␣␣0.9"},
      {"###.#", {sgl(-0.04f)}, "␣-0.0"},
      {"###.#", {sgl(9.96f)}, "␣10.0"},
      {"###.#", {sgl(999.95f)}, "%1000.0"},
      {"#.#######", {dbl(10.0 / 16)}, "0.6250000"},
      {"#.#######", {dbl(10.0 / 3)}, "3.3333333"},
      {"#.#######", {dbl(10.0 / 1)}, "%10.0000000"},
      {"#.#######", {dbl(10.0 / 2)}, "5.0000000"},
      {"#.#######", {dbl(10.0 / 6)}, "1.6666667"},
      {"#.#######", {dbl(10.0 / 7)}, "1.4285714"},
      {"#.#######", {dbl(10.0 / 10)}, "1.0000000"},
      {"#.#######", {dbl(10.0 / 11)}, "0.9090909"},
      {"#.#######", {dbl(10.0 / 13)}, "0.7692308"},
      {"#.#######", {dbl(10.0 / 128)}, "0.0781250"},
      {"#.#######", {dbl(10.0 / 255)}, "0.0392157"},
      {"#.#######", {sgl(10.0f / 7.0f)}, "1.4285715"},

      // Exactly filled: no fill, no marker.
      {"###.#", {sgl(999.5f)}, "999.5"},
      {"###", {i16(-99)}, "-99"},
      // One character too many: the marker and the whole number.
      {"##", {i16(100)}, "%100"},
      {"#.#######", {dbl(10.0 / 1)}, "%10.0000000"},
      // Width measured after the carry of the rounding.
      {"###.#", {sgl(999.95f)}, "%1000.0"},
      // "0" before the point only where a position is free.
      {"#.#######", {dbl(0.625)}, "0.6250000"},
      {"###.#", {sgl(-0.5f)}, "␣-0.5"},
      // Rounded to zero, the minus stays.
      {"###.#", {sgl(-0.04f)}, "␣-0.0"},
      // Separators only inside the number; the comma is a position.
      {"####,", {i32(999)}, "␣␣999"},
      {"####,", {i32(1000)}, "1,000"},
      {"####,", {i32(10000)}, "%10,000"},
      // Zero in the last position before the point.
      {"###", {i16(0)}, "␣␣0"},
      {"##.##", {sgl(0.0f)}, "␣0.00"},
      // Literal text after the last field follows its value directly.
      {"GLYPHRAY v##.## ", {sgl(1.0f)}, "GLYPHRAY v␣1.00␣"},
      // Fewer values than fields: stop before the first field without one.
      {"          SPHERE <## ## 0> 0.5", {i16(3)}, "          SPHERE <␣3␣"},
      // More values than fields: the template again from its start.
      {"          SPHERE <## ## 0> 0.5",
       {i16(1), i16(2), i16(3)},
       "          SPHERE <␣1␣␣2 0> 0.5          SPHERE <␣3␣"},
      // Singles from their exact value.
      {"###.#", {sgl(0.95f)}, "␣␣0.9"},
      {"###.#", {dbl(0.45)}, "␣␣0.5"},
      {"###.#", {sgl(0.45f)}, "␣␣0.4"},
      {"#.#######", {dbl(10.0 / 7)}, "1.4285714"},
      {"#.#######", {sgl(10.0f / 7.0f)}, "1.4285715"},
      // Doubles just below a decimal half round as the half.
      {"##.##", {dbl(2.675)}, "␣2.68"},
      {"###.#", {dbl(0.15)}, "␣␣0.2"},
      // Five or more too wide: the exponent form behind the marker.
      {"####,", {i32(12345678)}, "%␣1235E+04"},
      {"####,", {i32(10000000)}, "%␣1000E+04"},
  };
  expectCases(cases);
}

TEST(TemplateFormatterTest, NumericFieldForms) {
  const Case cases[] = {
      // "$$": the dollar takes one of the two positions.
      {"$$##.##", {sgl(1.5f)}, "␣␣$1.50"},
      {"$$##.##", {sgl(-1.5f)}, "␣-$1.50"},
      {"**$##", {i16(12345)}, "%$12345"},
      // "**" fills with asterisks; "**$" adds the dollar.
      {"**##", {i16(5)}, "***5"},
      {"**##", {i16(-5)}, "**-5"},
      {"**$##.##", {sgl(1.5f)}, "***$1.50"},
      {"**#,###", {i32(1234)}, "**1,234"},
      // Leading "+": a sign for every value, one more position.
      {"+##", {i16(5)}, "␣+5"},
      {"+##", {i16(-5)}, "␣-5"},
      {"+##", {i16(0)}, "␣+0"},
      // Trailing "-" and "+": the sign goes behind, the digits get the room.
      {"##-", {i16(-5)}, "␣5-"},
      {"##-", {i16(5)}, "␣5␣"},
      {"##+", {i16(5)}, "␣5+"},
      {"##+", {i16(-5)}, "␣5-"},
      {"+##-", {i16(5)}, "␣+5-"},
      // "," anywhere before the point.
      {"#,###.##", {dbl(1234.5)}, "1,234.50"},
      {"##,##", {i32(12345)}, "%12,345"},
      {"##,##.#,", {dbl(1.0)}, "␣␣␣␣1.0,"},
      // Fields that start with the point, and a point without digits.
      {".##", {sgl(0.25f)}, ".25"},
      {".##", {sgl(1.5f)}, "%1.50"},
      {".##", {sgl(-0.25f)}, "%-.25"},
      {"##.", {i16(5)}, "␣5."},
      {"##.", {sgl(2.5f)}, "␣3."},
      {"##.", {sgl(-2.5f)}, "-3."},
      // Exponent forms: "E" for integers and singles, "D" for doubles.
      {"##.##^^^^", {dbl(123.45)}, "␣1.23D+02"},
      {"##.##^^^^", {sgl(123.45f)}, "␣1.23E+02"},
      {"##.##^^^^", {i16(-5)}, "-5.00E+00"},
      {"##.##^^^^", {sgl(0.0f)}, "␣0.00E+00"},
      {"##.##^^^^^", {dbl(-0.000123)}, "-1.23D-004"},
      {"##.##^^^^", {dbl(9.999)}, "␣1.00D+01"},
      {"##.##^^^^", {dbl(1e200)}, "␣1.00D+%0"},
      {"##.##^^^^^", {dbl(1e200)}, "␣1.00D+200"},
      {"##.##^^^^-", {sgl(-1.5f)}, "15.00E-01-"},
      {"##.##^^^^-", {sgl(1.5f)}, "15.00E-01␣"},
      {"$$##^^^^", {i16(5)}, "␣$50E-01"},
      {"#.##^^^^", {sgl(1.5f)}, "0.15E+01"},
      {".##^^^^", {i16(12)}, ".12E+02"},
      {"#^^^^", {i32(123456)}, "1E+05"},
      {"#^^^^", {i32(-123456)}, "%-1E+05"},
      {"##.##^^^^^^", {sgl(1.5f)}, "␣1.50E+000^"},
      {"##^^", {i16(5)}, "␣5^^"},
      // The fallback for five or more too wide, with the raised digit place.
      {"#", {i32(123456)}, "%1E+05"},
      {"#", {i32(-123456)}, "%%-1E+05"},
      {"##", {dbl(1234567.0)}, "%␣1D+06"},
      {"##.#", {dbl(-1e300)}, "%-1.0D+%0"},
  };
  expectCases(cases);
}

TEST(TemplateFormatterTest, StringFields) {
  const Case cases[] = {
      {"[!]", {txt("hello")}, "[h]"},
      {"[!]", {txt("")}, "[␣]"},
      {"[&]", {txt("hello")}, "[hello]"},
      {"[&]", {txt("")}, "[]"},
      {"[\\  \\]", {txt("hello")}, "[hell]"},
      {"[\\  \\]", {txt("ab")}, "[ab␣␣]"},
      {"[\\\\]", {txt("hello")}, "[he]"},
      {"!&## !", {txt("ab"), txt("cd"), i16(5), txt("xyz")}, "acd␣5␣x"},
  };
  expectCases(cases);
}

TEST(TemplateFormatterTest, LiteralText) {
  const Case cases[] = {
      // "_" makes the next character literal, whatever it is.
      {"a_#b##", {i16(5)}, "a#b␣5"},
      {"a__b##", {i16(5)}, "a_b␣5"},
      {"_!_&##", {i16(5)}, "!&␣5"},
      // The last character is literal unless it is "#", "!" or "&".
      {"##_", {i16(5)}, "␣5_"},
      {"##$", {i16(5)}, "␣5$"},
      {"x#", {i16(5)}, "x5"},
      // A "." not before "#", a single "$" or "*", an unclosed "\".
      {"x.y##", {i16(5)}, "x.y␣5"},
      {"$##", {i16(5)}, "$␣5"},
      {"*##", {i16(5)}, "*␣5"},
      {"\\ x\\##", {i16(5)}, "\\ x\\␣5"},
      // "+" before anything but a numeric field; the first of two "+".
      {"a+b##", {i16(5)}, "a+b␣5"},
      {"++##", {i16(5)}, "+␣+5"},
      // The program's literal "-0.5" and " 0.5" after a blank.
      {"<###.# -0.5>", {sgl(1.5f)}, "<␣␣1.5 -0.5>"},
      {"<0.5 ##>", {i16(5)}, "<0.5 ␣5>"},
      // Stop before the first field without a value; reuse from the start.
      {"A## B## C", {i16(1)}, "A␣1 B"},
      {"<##>", {i16(1), i16(2)}, "<␣1><␣2>"},
      {"<##>", {}, ""},
  };
  expectCases(cases);
}

TEST(TemplateFormatterTest, ProgramTemplates) {
  const Case cases[] = {
      {" is ####, bytes long, ### characters, starting  @ ###",
       {i32(2055), i16(256), i16(0)},
       " is 2,055 bytes long, 256 characters, starting  @   0"},
      {"                     X-size=### , Y-size=### , ### bytes/char",
       {i16(8), i16(8), i16(8)},
       "                     X-size=  8 , Y-size=  8 ,   8 bytes/char"},
      {"GLYPHRAY v##.## ", {sgl(1.0f)}, "GLYPHRAY v 1.00 "},
      {"          SPHERE <## ## 0> 0.5", {i16(3), i16(7)}, "          SPHERE < 3  7 0> 0.5"},
      {"       SCALE <#.####### #.####### #.#######>",
       {dbl(1.25), dbl(1.25), dbl(1.25)},
       "       SCALE <1.2500000 1.2500000 1.2500000>"},
      {"          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<## ## 0>",
       {i16(3), i16(7)},
       "          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE< 3  7 0>"},
      {"          TRIANGLE <###.# ###.# 0> <###.# ###.# 0> <###.# ###.# 0>",
       {sgl(0.5f), sgl(6.5f), sgl(1.5f), sgl(6.5f), sgl(1.5f), sgl(7.5f)},
       "          TRIANGLE <  0.5   6.5 0> <  1.5   6.5 0> <  1.5   7.5 0>"},
      {"    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>",
       {sgl(0.5f), sgl(7.5f), sgl(1.5f), sgl(7.5f), sgl(1.5f), sgl(6.5f)},
       "    {F}   TRIANGLE <  0.5   7.5 -0.5> <  1.5   7.5 -0.5> <  1.5   6.5 -0.5>"},
      {"    {B}   TRIANGLE <###.# ###.#  0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>",
       {sgl(12.5f), sgl(-0.5f), sgl(13.5f), sgl(-0.5f), sgl(13.5f), sgl(0.5f)},
       "    {B}   TRIANGLE < 12.5  -0.5  0.5> < 13.5  -0.5  0.5> < 13.5   0.5  0.5>"},
  };
  expectCases(cases);
}

TEST(TemplateFormatterTest, Failures) {
  const std::string tooLong = "ab" + std::string(25, '#');
  const std::string longest = "ab" + std::string(24, '#');
  const std::string plusTooLong = "ab+" + std::string(24, '#');
  const std::string pointTooLong = "ab" + std::string(23, '#') + ".#";
  const std::string afterField = "x## y" + std::string(25, '#');
  const std::string longLiteral = std::string(700, 'L') + std::string(25, '#');
  const Case cases[] = {
      {"", {i16(1)}, "", FailureCode::kIllegalFunctionCall},
      {"", {}, ""},
      {"abc", {i16(1)}, "abc", FailureCode::kIllegalFunctionCall},
      {"a.b$c*d\\e_f", {i16(1)}, "a.b$c*d\\ef", FailureCode::kIllegalFunctionCall},
      {tooLong, {i16(1)}, "ab", FailureCode::kIllegalFunctionCall},
      {plusTooLong, {i16(1)}, "ab", FailureCode::kIllegalFunctionCall},
      {pointTooLong, {i16(1)}, "ab", FailureCode::kIllegalFunctionCall},
      {afterField, {i16(1)}, "x␣1 y", FailureCode::kIllegalFunctionCall},
      {afterField, {}, ""},
      {"ab##cd", {txt("x")}, "ab", FailureCode::kTypeMismatch},
      {"ab!cd", {i16(1)}, "ab", FailureCode::kTypeMismatch},
      {"ab&cd", {dbl(1.0)}, "ab", FailureCode::kTypeMismatch},
      {"a## b##", {i16(1), txt("x")}, "a␣1 b", FailureCode::kTypeMismatch},
  };
  expectCases(cases);

  const Outcome longest24 = fill(longest, std::vector{i16(1)});
  EXPECT_EQ(longest24.error, kFormatOk);
  EXPECT_EQ(longest24.text, "ab" + std::string(23, ' ') + "1");

  const Outcome longText = fill(longLiteral, std::vector{i16(1)});
  EXPECT_EQ(longText.error, FailureCode::kIllegalFunctionCall);
  EXPECT_EQ(longText.text, std::string(700, 'L'));
}

TEST(TemplateFormatterTest, AppendsToTheOutputAndKeepsItOnFailure) {
  const Outcome ok = fill("<##>", std::vector{i16(5)}, "before|");
  EXPECT_EQ(ok.text, "before|< 5>");
  const Outcome failed = fill("<##>", std::vector{i16(5), txt("x")}, "before|");
  EXPECT_EQ(failed.error, FailureCode::kTypeMismatch);
  EXPECT_EQ(failed.text, "before|< 5><");
}

// Lines far longer than any the program writes still arrive whole.
TEST(TemplateFormatterTest, LongLinesArriveWhole) {
  std::string tmpl;
  std::string expected;
  std::vector<TemplateValue> values;
  for (int i = 0; i < 150; ++i) {
    tmpl += "<###.#>";
    values.push_back(sgl(static_cast<float>(i) + 0.5f));
    const std::string number = std::to_string(i) + ".5";
    // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
    // "<" + std::string(...) at -O3.
    expected += '<';
    expected.append(5 - number.size(), ' ');
    expected += number;
    expected += '>';
    // The widest fields, at every offset from the ends of the buffers.
    tmpl += std::string(static_cast<std::size_t>(i % 29), 'x') + "############.###########-";
    values.push_back(dbl(-0.25));
    expected += std::string(static_cast<std::size_t>(i % 29), 'x') + std::string(11, ' ') +
                "0.25000000000-";
  }
  const std::string longText(3000, 'y');
  tmpl += std::string(900, 'x') + "&" + "\\" + std::string(600, ' ') + "\\";
  values.push_back(txt(longText));
  values.push_back(txt("z"));
  expected += std::string(900, 'x') + longText + "z" + std::string(601, ' ');
  const Outcome outcome = fill(tmpl, values);
  EXPECT_EQ(outcome.error, kFormatOk);
  EXPECT_EQ(outcome.text, expected);
}

// Non-finite values never come from the program; they render as an
// overflow and do no harm.
TEST(TemplateFormatterTest, NonFiniteValuesRenderAsOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"[###.#]", {dbl(inf)}, "[%INF]"},
      {"[###.#]", {sgl(-std::numeric_limits<float>::infinity())}, "[%-INF]"},
      {"[##.##^^^^]", {dbl(std::numeric_limits<double>::quiet_NaN())}, "[%NAN]"},
  };
  expectCases(cases);
}

// The expected "#.#######" text of a positive value from its digits:
// rounded half up at the seventh decimal, "%" when two integer digits.
std::string sevenDecimals(const testing::ReferenceDigits& r) {
  const std::uint64_t d = std::stoull(r.digits);
  std::uint64_t scaled = d;
  if (r.e + 7 >= 0) {
    for (int i = 0; i < r.e + 7; ++i) scaled *= 10;
  } else {
    std::uint64_t unit = 1;
    for (int i = 0; i < -(r.e + 7); ++i) unit *= 10;
    scaled = d / unit + (d % unit >= unit / 2 ? 1 : 0);
  }
  std::string fraction = std::to_string(scaled % 10000000);
  fraction.insert(0, 7 - fraction.size(), '0');
  const std::string whole = std::to_string(scaled / 10000000);
  return (whole.size() > 1 ? "%" : "") + whole + "." + fraction;
}

TEST(TemplateFormatterTest, TenOverNDoublesMatchExactArithmetic) {
  const PreparedTemplate scale("#.#######");
  for (int n = 1; n <= 255; ++n) {
    const double value = 10.0 / n;
    const std::string expected = sevenDecimals(testing::referenceDigits(value));
    std::string out;
    ASSERT_EQ(format(scale, std::vector{dbl(value)}, out), kFormatOk);
    EXPECT_EQ(out, expected) << "10/" << n;
  }
}

TEST(TemplateFormatterTest, HalvesAroundIntegersMatchExactArithmetic) {
  const PreparedTemplate coordinate("###.#");
  for (int x = -1000; x <= 1000; ++x) {
    for (const int twice : {2 * x - 1, 2 * x + 1}) {
      // Built by appending, for GCC 12 as in LongLinesArriveWhole.
      std::string whole(twice < 0 ? "-" : "");
      whole += std::to_string(std::abs(twice) / 2);
      std::string expected(whole.size() > 3 ? 1 : 3 - whole.size(), whole.size() > 3 ? '%' : ' ');
      expected += whole;
      expected += ".5";
      for (const TemplateValue value : {sgl(static_cast<float>(twice) / 2), dbl(twice / 2.0)}) {
        std::string out;
        ASSERT_EQ(format(coordinate, std::span(&value, 1), out), kFormatOk);
        ASSERT_EQ(out, expected) << twice << "/2";
      }
    }
  }
}

// format() renders whole and half values in plain fields without scaling
// their digits, and whole lines of narrow plain fields from tables of those
// renderings; both must give exactly what the general path gives.
TEST(TemplateFormatterTest, ShortcutMatchesGeneralPath) {
  // One field too wide for a table: every value takes the shortcut.
  const PreparedTemplate shapes("###.#|##|###|#|.#|#.#######|##.##|##.|######.##|##########");
  // Narrow fields, one a line: whole lines come from the tables where the
  // value's rendering fits its field.
  const PreparedTemplate tabled[] = {PreparedTemplate("<###.#>"), PreparedTemplate("<##>"),
                                     PreparedTemplate("<###>"),   PreparedTemplate("<#>"),
                                     PreparedTemplate("<.#>"),    PreparedTemplate("<##.##>"),
                                     PreparedTemplate("<##.>"),   PreparedTemplate("<#####.##>")};
  const auto same = [](const PreparedTemplate& tmpl, std::span<const TemplateValue> values) {
    std::string shortcut;
    std::string general;
    ASSERT_EQ(format(tmpl, values, shortcut), kFormatOk);
    ASSERT_EQ(formatGeneral(tmpl, values, general), kFormatOk);
    ASSERT_EQ(shortcut, general);
  };
  const auto check = [&](const TemplateValue& value) {
    same(shapes, std::vector<TemplateValue>(10, value));
    for (const PreparedTemplate& tmpl : tabled) same(tmpl, std::span(&value, 1));
  };
  for (int twice = -4000; twice <= 4000; ++twice) {
    check(sgl(static_cast<float>(twice) / 2));
    check(dbl(twice / 2.0));
  }
  for (int v = -32768; v <= 32767; ++v) {
    check(i16(v));
    check(i32(v));
    check(sgl(static_cast<float>(v)));
    check(dbl(v));
  }
  for (const double v : {2147483647.0, -2147483648.0, 2147483647.5, -2147483647.5, 2147483648.0,
                         1e12, -0.0, 4294967295.5, 99999.5, -9999.5, 999999.5}) {
    check(dbl(v));
    check(sgl(static_cast<float>(v)));
  }
  check(i32(std::numeric_limits<std::int32_t>::min()));
  check(i32(std::numeric_limits<std::int32_t>::max()));
}

// The pixel lines' own path: values in halves rendered from the tables
// straight into a buffer, never past tabledRoom(). Every line it writes must
// be the general path's; it must serve every value the pixel lines of the
// widest glyphs use (-0.5 to 256.5, and more), also where a rendering overflows its
// field ("%100" in "##"), and it may decline others.
TEST(TemplateFormatterTest, FillTabledGivesTheGeneralPathsBytes) {
  struct Line {
    PreparedTemplate tmpl;
    std::size_t fields;
    bool pixelLine;  // must serve pixel coordinates
  };
  const Line cases[] = {
      {PreparedTemplate(
           "    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>"),
       6, true},
      {PreparedTemplate("          SPHERE <## ## 0> 0.5"), 2, true},
      {PreparedTemplate(std::string(120, '=') + "## ##"), 2, false},  // a long skeleton
      {PreparedTemplate("a#b###.##c.#d"), 3, false}};  // mixed shapes, no text between two
  std::uint32_t seed = 12345;
  const auto next = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (const Line& c : cases) {
    for (int round = 0; round < 20000; ++round) {
      // Pixel coordinates, and now and then anything up to far out of range.
      const bool pixels = round % 4 != 0;
      std::vector<std::int32_t> twice;
      std::vector<TemplateValue> values;
      while (twice.size() < c.fields) {
        twice.push_back(pixels ? next(1025) - 1 : next(20000) - 10000);
        values.push_back(sgl(static_cast<float>(twice.back()) / 2));
      }
      std::string expected;
      ASSERT_EQ(formatGeneral(c.tmpl, values, expected), kFormatOk);
      std::vector<char> buffer(c.tmpl.tabledRoom() + 1, '\x7F');
      const char* const end = c.tmpl.fillTabled(twice, buffer.data());
      ASSERT_EQ(buffer.back(), '\x7F') << "wrote past its room: " << expected;
      if (end == nullptr) {
        ASSERT_FALSE(pixels && c.pixelLine) << "declined " << expected;
        continue;
      }
      ASSERT_EQ(std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data())),
                expected);
    }
    // One value more or less than the fields: never served.
    const std::vector<std::int32_t> twice(c.fields + 1, 2);
    std::vector<char> buffer(c.tmpl.tabledRoom());
    EXPECT_EQ(c.tmpl.fillTabled(std::span(twice).first(c.fields - 1), buffer.data()), nullptr);
    EXPECT_EQ(c.tmpl.fillTabled(twice, buffer.data()), nullptr);
  }
}

}  // namespace
}  // namespace glyphray
