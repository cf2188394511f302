// How a picture looks: the colours of the text and the plate, the
// background, the floor, where the camera stands and how carefully POV-Ray
// renders. Parsed from glyphscene's options, checked here, and turned into
// scene text (by the POV-Ray scene writer) and POV-Ray switches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

// A colour in linear light, each part 0 to 1: what POV-Ray's rgb takes under
// assumed_gamma 1.0 and what glTF's baseColorFactor holds.
struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const Rgb&) const = default;
};

enum class FloorKind : std::uint8_t { kChecker, kPlain, kNone };
enum class ViewKind : std::uint8_t { kFront, kAngle, kTop };
enum class Quality : std::uint8_t { kDraft, kNormal, kHigh };

struct Background {
  bool transparent = false;  // a PNG with alpha, nothing behind the scene
  Rgb color{0.62, 0.74, 0.9};
};

struct Looks {
  Rgb text{1, 0, 0};         // --color, Red by default
  Rgb plate{0.9, 0.9, 0.9};  // --plate-color
  Background background;     // --background
  FloorKind floor = FloorKind::kChecker;
  ViewKind view = ViewKind::kAngle;
  Quality quality = Quality::kNormal;
};

// --color and --plate-color: a name POV-Ray's colors.inc declares, in any
// letter case ("Red", "skyblue", "Gray50"), with the value colors.inc gives
// it; or "#rrggbb", an sRGB colour as web pages write it, taken into
// linear light. Nothing for anything else.
std::optional<Rgb> parseColor(std::string_view text);
// --background: a colour as parseColor reads it, or "transparent".
std::optional<Background> parseBackground(std::string_view text);
std::optional<FloorKind> parseFloor(std::string_view text);  // checker, plain, none
std::optional<ViewKind> parseView(std::string_view text);    // front, angle, top
std::optional<Quality> parseQuality(std::string_view text);  // draft, normal, high

// What each option takes, for usage errors: e.g. "a colour name of
// POV-Ray's colors.inc (Red, SkyBlue, Gray50, ...) or #rrggbb".
inline constexpr std::string_view kColorChoices =
    "a colour name of POV-Ray's colors.inc (Red, Blue, SkyBlue, Gold, Gray50, ...) or #rrggbb";
inline constexpr std::string_view kFloorChoices = "checker, plain or none";
inline constexpr std::string_view kViewChoices = "front, angle or top";
inline constexpr std::string_view kQualityChoices = "draft, normal or high";

// The colour names parseColor knows, as colors.inc spells them, in its order.
std::vector<std::string_view> colorNames();

// POV-Ray's command-line switches for the looks, besides the size, the
// files and the display: anti-aliasing by quality, and +UA (an alpha
// channel in the PNG) for a transparent background.
std::vector<std::string> povraySwitches(const Looks& looks);

}  // namespace glyphray
