// The numeric template formatter: renders typed values into the "#" fields
// of a template line. Every number GLYPHRAY writes goes through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glyphray {

// One value for a template field: its kind decides how it is rendered.
struct TemplateValue {
  enum class Kind : std::uint8_t { kInt16, kInt32, kSingle, kDouble, kText };

  static TemplateValue int16(std::int16_t v) { TemplateValue t; t.kind = Kind::kInt16; t.i16 = v; return t; }
  static TemplateValue int32(std::int32_t v) { TemplateValue t; t.kind = Kind::kInt32; t.i32 = v; return t; }
  static TemplateValue single(float v) { TemplateValue t; t.kind = Kind::kSingle; t.f32 = v; return t; }
  static TemplateValue dbl(double v) { TemplateValue t; t.kind = Kind::kDouble; t.f64 = v; return t; }
  static TemplateValue text(std::string_view v) { TemplateValue t; t.kind = Kind::kText; t.str = v; return t; }

  Kind kind = Kind::kInt16;
  union {
    std::int16_t i16;
    std::int32_t i32 = 0;
    float f32;
    double f64;
  };
  std::string_view str;
};

// Error numbers format() returns.
inline constexpr int kFormatOk = 0;
inline constexpr int kFormatIllegalFunctionCall = 5;
inline constexpr int kFormatTypeMismatch = 13;

// Appends `tmpl` filled with `values` to `out`, never a line end. Returns
// 0, or 5 / 13 on an error, leaving in `out` what was appended before it.
int format(std::string_view tmpl, std::span<const TemplateValue> values, std::string& out);

}  // namespace glyphray
