// What every kind of UnicodeFont keeps alike: its metrics, its description
// and how it maps characters. The readers of each format derive from it.
#pragma once

#include <string>

#include "font_import/unicode_font.h"

namespace glyphray {

class UnicodeFontBase : public UnicodeFont {
 public:
  const UnicodeFontMetrics& metrics() const override { return metrics_; }
  const std::string& description() const override { return description_; }
  bool unicodeMapped() const override { return unicodeMapped_; }
  bool scalable() const override { return scalable_; }

  // Puts `prefix` in front of the description (e.g. "gzip-compressed ").
  void prefixDescription(const std::string& prefix) { description_ = prefix + description_; }

 protected:
  UnicodeFontMetrics metrics_;
  std::string description_;
  bool unicodeMapped_ = true;
  bool scalable_ = false;
};

}  // namespace glyphray
