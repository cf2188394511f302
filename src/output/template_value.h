// A value for a template field. Its kind decides how it is rendered: the
// exponent letter, and whether a numeric or a string field takes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace glyphray {

struct TemplateValue {
  enum class Kind : std::uint8_t { kInt16, kInt32, kSingle, kDouble, kText };

  static TemplateValue int16(std::int16_t v) {
    TemplateValue t;
    t.kind = Kind::kInt16;
    t.i16 = v;
    return t;
  }
  static TemplateValue int32(std::int32_t v) {
    TemplateValue t;
    t.kind = Kind::kInt32;
    t.i32 = v;
    return t;
  }
  static TemplateValue single(float v) {
    TemplateValue t;
    t.kind = Kind::kSingle;
    t.f32 = v;
    return t;
  }
  static TemplateValue dbl(double v) {
    TemplateValue t;
    t.kind = Kind::kDouble;
    t.f64 = v;
    return t;
  }
  static TemplateValue text(std::string_view v) {
    TemplateValue t;
    t.kind = Kind::kText;
    t.str = v;
    return t;
  }

  Kind kind = Kind::kInt16;
  union {
    std::int16_t i16;
    std::int32_t i32 = 0;
    float f32;
    double f64;
  };
  std::string_view str;
};

}  // namespace glyphray
