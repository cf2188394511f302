// libFuzzer target for the template formatter.
//
// Two kinds of input, chosen by the first number taken from the data:
//
// - Free: any template text with up to eight values of any kind. format()
//   must return 0, 5 or 13; keep what the output held before; append
//   nothing without values and nothing for an empty template; append no
//   line end the template and the texts do not hold; stay within a bound
//   set by the template's length; and give the same result when called
//   again, from a prepared template, and by the general digit path without
//   the shortcuts for halves; and, for values given in halves, the pixel
//   lines' path declines or writes the same line.
// - Checked: one of the program's own templates with values of the kinds
//   and in the ranges its fields are meant for (any 16-bit or 32-bit
//   integer, halves and quarters of singles, scales with at most seven
//   decimals). Each field's text is then known independently of the
//   formatter's digit machinery, and the whole line is compared with it.
//
// Any violation aborts, which libFuzzer reports as a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/template_formatter.h"

namespace {

// The failure number a format() call gives, 0 for none.
int failureNumber(glyphray::FormatResult result) {
  return result ? static_cast<int>(*result) : 0;
}

using glyphray::TemplateValue;

[[noreturn]] void violation(const char* what, std::string_view tmpl, const std::string& got,
                            const std::string& want = {}) {
  std::fprintf(stderr, "formatter_fuzz: %s\n  template: [%.*s]\n  got:      [%s]\n", what,
               static_cast<int>(tmpl.size()), tmpl.data(), got.c_str());
  if (!want.empty()) std::fprintf(stderr, "  expected: [%s]\n", want.c_str());
  std::abort();
}

constexpr std::string_view kBefore = "text already in the line|";

float singleFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double doubleFromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A value of any kind, numbers from their raw bits or from around the
// places where digits carry.
TemplateValue anyValue(FuzzedDataProvider& in, std::vector<std::string>& texts) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
      return TemplateValue::int16(in.ConsumeIntegral<std::int16_t>());
    case 1:
      return TemplateValue::int32(in.ConsumeIntegral<std::int32_t>());
    case 2:
      return TemplateValue::single(singleFromBits(in.ConsumeIntegral<std::uint32_t>()));
    case 3:
      return TemplateValue::dbl(doubleFromBits(in.ConsumeIntegral<std::uint64_t>()));
    case 4: {
      // Near a power of ten, where rounding adds a digit.
      const int exponent = in.ConsumeIntegralInRange(-40, 40);
      const double near = std::pow(10.0, exponent) *
                          (1.0 - in.ConsumeIntegralInRange(-64, 64) * 0x1p-52) *
                          (in.ConsumeBool() ? -1.0 : 1.0);
      return in.ConsumeBool() ? TemplateValue::dbl(near)
                              : TemplateValue::single(static_cast<float>(near));
    }
    case 5:
      return TemplateValue::single(static_cast<float>(in.ConsumeIntegral<std::int16_t>()) / 20.0f);
    default:
      texts.push_back(in.ConsumeRandomLengthString(40));
      return TemplateValue::text(texts.back());
  }
}

// The values given in halves, when every one is a number whose double is
// an integer of moderate size.
bool inHalves(std::span<const TemplateValue> values, std::vector<std::int32_t>& twice) {
  for (const TemplateValue& v : values) {
    double x;
    switch (v.kind) {
      case TemplateValue::Kind::kInt16:
        x = v.i16;
        break;
      case TemplateValue::Kind::kInt32:
        x = v.i32;
        break;
      case TemplateValue::Kind::kSingle:
        x = v.f32;
        break;
      case TemplateValue::Kind::kDouble:
        x = v.f64;
        break;
      default:
        return false;
    }
    const double t = 2 * x;
    if (!(std::fabs(t) < 0x1p30) || t != std::trunc(t)) return false;
    twice.push_back(static_cast<std::int32_t>(t));
  }
  return true;
}

// The pixel lines' path: given the values in halves, it either declines or
// writes exactly the line, within the room it claims.
void checkTabled(const glyphray::PreparedTemplate& prepared, std::string_view tmpl,
                 std::span<const TemplateValue> values, int rc, const std::string& out) {
  std::vector<std::int32_t> twice;
  if (!inHalves(values, twice)) return;
  std::vector<char> room(prepared.tabledRoom());  // exactly, so that the sanitizer sees overruns
  const char* end = prepared.fillTabled(twice, room.data());
  if (end == nullptr) return;
  const std::string line(room.data(), static_cast<std::size_t>(end - room.data()));
  if (rc != 0 || kBefore.size() + line.size() != out.size() ||
      out.compare(kBefore.size(), std::string::npos, line) != 0) {
    violation("the tabled line differs from format()", tmpl, line, out.substr(kBefore.size()));
  }
}

// The prepared template, with and without the shortcuts for halves, must
// give what filling the text gave: the same error and the same bytes.
void checkPrepared(std::string_view tmpl, std::span<const TemplateValue> values, int rc,
                   const std::string& out) {
  const glyphray::PreparedTemplate prepared(tmpl);
  checkTabled(prepared, tmpl, values, rc, out);
  std::string viaPrepared(kBefore);
  if (failureNumber(glyphray::format(prepared, values, viaPrepared)) != rc || viaPrepared != out) {
    violation("prepared template differs from the text", tmpl, viaPrepared, out);
  }
  std::string viaGeneral(kBefore);
  if (failureNumber(glyphray::formatGeneral(prepared, values, viaGeneral)) != rc ||
      viaGeneral != out) {
    violation("general digit path differs from the shortcut", tmpl, viaGeneral, out);
  }
}

void checkFree(FuzzedDataProvider& in) {
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 8);
  std::vector<std::string> texts;
  texts.reserve(count);
  std::vector<TemplateValue> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(anyValue(in, texts));
  const std::string tmpl = in.ConsumeRandomLengthString(300);

  std::string out(kBefore);
  const int rc = failureNumber(glyphray::format(tmpl, values, out));
  if (rc != 0 && rc != 5 && rc != 13) {
    violation("returned a number other than 0, 5 or 13", tmpl, out);
  }
  if (out.compare(0, kBefore.size(), kBefore) != 0) violation("changed the text before", tmpl, out);
  const std::size_t appended = out.size() - kBefore.size();
  if (values.empty() && (rc != 0 || appended != 0)) {
    violation("did something without values", tmpl, out);
  }
  if (tmpl.empty() && !values.empty() && (rc != 5 || appended != 0)) {
    violation("empty template: not error 5 with nothing appended", tmpl, out);
  }

  // Per value: at most the template's literal text twice (the rest after the
  // last field and, starting again, the text before the first), one field
  // (a string field is at most as wide as the template or the string), and
  // what a numeric field can grow by: markers, sign, digits, exponent.
  std::size_t longestText = 0;
  for (const auto& text : texts) longestText = std::max(longestText, text.size());
  const std::size_t bound =
      values.size() * (2 * tmpl.size() + std::max(tmpl.size(), longestText) + 64);
  if (appended > bound) violation("appended more than any field can grow", tmpl, out);

  bool lineEndGiven = tmpl.find_first_of("\r\n") != std::string::npos;
  for (const auto& text : texts) lineEndGiven |= text.find_first_of("\r\n") != std::string::npos;
  if (!lineEndGiven && out.find_first_of("\r\n") != std::string::npos) {
    violation("appended a line end", tmpl, out);
  }

  std::string again(kBefore);
  if (failureNumber(glyphray::format(tmpl, values, again)) != rc || again != out) {
    violation("gave another result the second time", tmpl, again, out);
  }
  checkPrepared(tmpl, values, rc, out);
}

// The text of a value in a numeric field of `positions` places before the
// point, `fraction` digits after it, optionally with thousands separators,
// for a value given as its sign and its exact decimal digits: `integer` the
// integer part and `fractionDigits` exactly `fraction` digits. Returns false
// when the value needs the exponent form, which is not modelled here.
bool fieldText(bool negative, std::uint64_t integer, const std::string& fractionDigits,
               int positions, bool thousands, std::string& text) {
  std::string digits = integer == 0 ? std::string() : std::to_string(integer);
  if (thousands) {
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), ",");
    }
  }
  const std::string sign = negative ? "-" : "";
  const int width = static_cast<int>(sign.size() + digits.size());
  const bool zeroBeforePoint = digits.empty() && width < positions;
  if (width > positions + 4) return false;
  if (width > positions) text += "%";
  if (width < positions) {
    text.append(static_cast<std::size_t>(positions - width - (zeroBeforePoint ? 1 : 0)), ' ');
  }
  text += sign;
  text += digits;
  if (zeroBeforePoint) text += "0";
  if (!fractionDigits.empty()) text += "." + fractionDigits;
  return true;
}

struct CheckedTemplate {
  std::string_view text;
  // Per field: 'i' a 16-bit integer into "##" or "###", 'g' a 32-bit
  // integer into "####,", 'h' a single half into "###.#", 'q' a single
  // quarter into "##.##", 's' a scale 10/d into "#.#######".
  std::string_view fields;
};

constexpr CheckedTemplate kTemplates[] = {
    {"GLYPHRAY v##.## ", "q"},
    {" is ####, bytes long, ### characters, starting  @ ###", "gii"},
    {"                     X-size=### , Y-size=### , ### bytes/char", "iii"},
    {" is ####, bytes long, ### characters, starting  @ ### }", "gii"},
    {"{                     X-size=### , Y-size=### , ### bytes/char }", "iii"},
    {"       SCALE <#.####### #.####### #.#######>", "sss"},
    {"          SPHERE <## ## 0> 0.5", "ii"},
    {"          TRIANGLE <###.# ###.# 0> <###.# ###.# 0> <###.# ###.# 0>", "hhhhhh"},
    {"          QUADRIC Sphere TRANSLATE<## ## 0> SCALE<0.5 0.5 0.01>", "ii"},
    {"          QUADRIC Sphere SCALE<0.5 0.5 0.01> TRANSLATE<## ## 0>", "ii"},
    {"    {F}   TRIANGLE <###.# ###.# -0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>", "hhhhhh"},
    {"    {B}   TRIANGLE <###.# ###.#  0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>", "hhhhhh"},
    {"    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.# -0.5>", "hhhhhh"},
    {"    {l}   TRIANGLE <###.# ###.# -0.5> <###.# ###.#  0.5> <###.# ###.#  0.5>", "hhhhhh"},
    {"    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>", "hhhhhh"},
    {"    {t}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>", "hhhhhh"},
    {"    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.# -0.5>", "hhhhhh"},
    {"    {b}   TRIANGLE <###.# ###.#  0.5> <###.# ###.# -0.5> <###.# ###.#  0.5>", "hhhhhh"},
};

// Divisors d for which 10/d has at most seven decimals.
constexpr int kScaleDivisors[] = {1,  2,  4,  5,  8,   10,  16,  20,  25,  32,
                                  40, 50, 64, 80, 100, 125, 128, 160, 200, 250};

void checkProgramTemplate(FuzzedDataProvider& in) {
  const CheckedTemplate& pick =
      kTemplates[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTemplates) - 1)];
  const std::string_view tmpl = pick.text;

  std::vector<TemplateValue> values;
  std::string want(kBefore);
  std::size_t scan = 0;
  bool modelled = true;
  for (const char kind : pick.fields) {
    const std::size_t start = tmpl.find_first_of("#", scan);
    std::size_t end = start;
    while (end < tmpl.size() && (tmpl[end] == '#' || tmpl[end] == ',' || tmpl[end] == '.')) ++end;
    const std::string_view field = tmpl.substr(start, end - start);
    want.append(tmpl.substr(scan, start - scan));
    scan = end;
    const std::size_t point = field.find('.');
    const int positions = static_cast<int>(point == std::string_view::npos ? field.size() : point);

    switch (kind) {
      case 'i': {
        const auto v = in.ConsumeIntegral<std::int16_t>();
        values.push_back(TemplateValue::int16(v));
        modelled &=
            fieldText(v < 0, static_cast<std::uint64_t>(std::abs(v)), "", positions, false, want);
        break;
      }
      case 'g': {
        const auto v = in.ConsumeIntegral<std::int32_t>();
        values.push_back(TemplateValue::int32(v));
        const std::uint64_t magnitude =
            v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                  : static_cast<std::uint64_t>(v);
        modelled &= fieldText(v < 0, magnitude, "", positions, true, want);
        break;
      }
      case 'h':
      case 'q': {
        const int perUnit = kind == 'h' ? 2 : 4;
        const int k = in.ConsumeIntegral<std::int16_t>();
        values.push_back(
            TemplateValue::single(static_cast<float>(k) / static_cast<float>(perUnit)));
        const int magnitude = std::abs(k);
        const int rest = magnitude % perUnit;
        const std::string fraction = kind == 'h' ? std::string(rest == 0 ? "0" : "5")
                                                 : std::to_string(rest * 25 + 100).substr(1);
        modelled &= fieldText(k < 0, static_cast<std::uint64_t>(magnitude / perUnit), fraction,
                              positions, false, want);
        break;
      }
      default: {
        const int d = kScaleDivisors[in.ConsumeIntegralInRange<std::size_t>(
            0, std::size(kScaleDivisors) - 1)];
        values.push_back(TemplateValue::dbl(10.0 / d));
        const std::string fraction =
            std::to_string(10'000'000LL * 10 / d % 10'000'000 + 10'000'000);
        modelled &= fieldText(false, static_cast<std::uint64_t>(10 / d), fraction.substr(1),
                              positions, false, want);
        break;
      }
    }
  }
  want.append(tmpl.substr(scan));

  std::string out(kBefore);
  const int rc = failureNumber(glyphray::format(tmpl, values, out));
  if (rc != 0) violation("failed on one of the program's templates", tmpl, out);
  if (modelled && out != want) violation("rendered a program template wrongly", tmpl, out, want);
  checkPrepared(tmpl, values, rc, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    checkProgramTemplate(in);
  } else {
    checkFree(in);
  }
  return 0;
}
