/*
 * Turns the words that describe a picture's look into typed values, and a filled-in Looks into
 * POV-Ray command-line switches. Colours go through parseColor(), which decodes "#RRGGBB" or
 * searches one constant table; parseBackground() builds on it, and colorNames() lists that same
 * table, so the names offered and the names accepted cannot drift apart. A parser answers an
 * unknown word with nullopt and leaves the message to its caller. Letter case is ignored in colour
 * names and hex digits, while the other words must match exactly. Nothing is kept between calls,
 * so their order is free.
 */
#include "render/looks.h"

#include <array>
#include <cctype>
#include <cmath>

namespace glyphray {
namespace {

// The name views a string literal, which lives as long as the program, so the views colorNames()
// hands out stay valid.
struct NamedColor {
  std::string_view name;
  // Handed on as it stands, without the sRGB conversion that hex colours get.
  Rgb value;
};

// Every colour POV-Ray 3.7's colors.inc declares (Debian's povray-includes),
// with the value it evaluates to, as POV-Ray itself printed them; "Clear",
// a filter and not a colour, is left out.
constexpr std::array kNamedColors = {
    NamedColor{"Red", {1, 0, 0}},
    NamedColor{"Green", {0, 1, 0}},
    NamedColor{"Blue", {0, 0, 1}},
    NamedColor{"Yellow", {1, 1, 0}},
    NamedColor{"Cyan", {0, 1, 1}},
    NamedColor{"Magenta", {1, 0, 1}},
    NamedColor{"White", {1, 1, 1}},
    NamedColor{"Black", {0, 0, 0}},
    NamedColor{"Gray05", {0.05, 0.05, 0.05}},
    NamedColor{"Gray10", {0.1, 0.1, 0.1}},
    NamedColor{"Gray15", {0.15, 0.15, 0.15}},
    NamedColor{"Gray20", {0.2, 0.2, 0.2}},
    NamedColor{"Gray25", {0.25, 0.25, 0.25}},
    NamedColor{"Gray30", {0.3, 0.3, 0.3}},
    NamedColor{"Gray35", {0.35, 0.35, 0.35}},
    NamedColor{"Gray40", {0.4, 0.4, 0.4}},
    NamedColor{"Gray45", {0.45, 0.45, 0.45}},
    NamedColor{"Gray50", {0.5, 0.5, 0.5}},
    NamedColor{"Gray55", {0.55, 0.55, 0.55}},
    NamedColor{"Gray60", {0.6, 0.6, 0.6}},
    NamedColor{"Gray65", {0.65, 0.65, 0.65}},
    NamedColor{"Gray70", {0.7, 0.7, 0.7}},
    NamedColor{"Gray75", {0.75, 0.75, 0.75}},
    NamedColor{"Gray80", {0.8, 0.8, 0.8}},
    NamedColor{"Gray85", {0.85, 0.85, 0.85}},
    NamedColor{"Gray90", {0.9, 0.9, 0.9}},
    NamedColor{"Gray95", {0.95, 0.95, 0.95}},
    NamedColor{"DimGray", {0.329412, 0.329412, 0.329412}},
    NamedColor{"DimGrey", {0.329412, 0.329412, 0.329412}},
    NamedColor{"Gray", {0.752941, 0.752941, 0.752941}},
    NamedColor{"Grey", {0.752941, 0.752941, 0.752941}},
    NamedColor{"LightGray", {0.658824, 0.658824, 0.658824}},
    NamedColor{"LightGrey", {0.658824, 0.658824, 0.658824}},
    NamedColor{"VLightGray", {0.8, 0.8, 0.8}},
    NamedColor{"VLightGrey", {0.8, 0.8, 0.8}},
    NamedColor{"Aquamarine", {0.439216, 0.858824, 0.576471}},
    NamedColor{"BlueViolet", {0.62352, 0.372549, 0.623529}},
    NamedColor{"Brown", {0.647059, 0.164706, 0.164706}},
    NamedColor{"CadetBlue", {0.372549, 0.623529, 0.623529}},
    NamedColor{"Coral", {1, 0.498039, 0}},
    NamedColor{"CornflowerBlue", {0.258824, 0.258824, 0.435294}},
    NamedColor{"DarkGreen", {0.184314, 0.309804, 0.184314}},
    NamedColor{"DarkOliveGreen", {0.309804, 0.309804, 0.184314}},
    NamedColor{"DarkOrchid", {0.6, 0.196078, 0.8}},
    NamedColor{"DarkSlateBlue", {0.119608, 0.137255, 0.556863}},
    NamedColor{"DarkSlateGray", {0.184314, 0.309804, 0.309804}},
    NamedColor{"DarkSlateGrey", {0.184314, 0.309804, 0.309804}},
    NamedColor{"DarkTurquoise", {0.439216, 0.576471, 0.858824}},
    NamedColor{"Firebrick", {0.556863, 0.137255, 0.137255}},
    NamedColor{"ForestGreen", {0.137255, 0.556863, 0.137255}},
    NamedColor{"Gold", {0.8, 0.498039, 0.196078}},
    NamedColor{"Goldenrod", {0.858824, 0.858824, 0.439216}},
    NamedColor{"GreenYellow", {0.576471, 0.858824, 0.439216}},
    NamedColor{"IndianRed", {0.309804, 0.184314, 0.184314}},
    NamedColor{"Khaki", {0.623529, 0.623529, 0.372549}},
    NamedColor{"LightBlue", {0.74902, 0.847059, 0.847059}},
    NamedColor{"LightSteelBlue", {0.560784, 0.560784, 0.737255}},
    NamedColor{"LimeGreen", {0.196078, 0.8, 0.196078}},
    NamedColor{"Maroon", {0.556863, 0.137255, 0.419608}},
    NamedColor{"MediumAquamarine", {0.196078, 0.8, 0.6}},
    NamedColor{"MediumBlue", {0.196078, 0.196078, 0.8}},
    NamedColor{"MediumForestGreen", {0.419608, 0.556863, 0.137255}},
    NamedColor{"MediumGoldenrod", {0.917647, 0.917647, 0.678431}},
    NamedColor{"MediumOrchid", {0.576471, 0.439216, 0.858824}},
    NamedColor{"MediumSeaGreen", {0.258824, 0.435294, 0.258824}},
    NamedColor{"MediumSlateBlue", {0.498039, 0, 1}},
    NamedColor{"MediumSpringGreen", {0.498039, 1, 0}},
    NamedColor{"MediumTurquoise", {0.439216, 0.858824, 0.858824}},
    NamedColor{"MediumVioletRed", {0.858824, 0.439216, 0.576471}},
    NamedColor{"MidnightBlue", {0.184314, 0.184314, 0.309804}},
    NamedColor{"Navy", {0.137255, 0.137255, 0.556863}},
    NamedColor{"NavyBlue", {0.137255, 0.137255, 0.556863}},
    NamedColor{"Orange", {1, 0.5, 0}},
    NamedColor{"OrangeRed", {1, 0.25, 0}},
    NamedColor{"Orchid", {0.858824, 0.439216, 0.858824}},
    NamedColor{"PaleGreen", {0.560784, 0.737255, 0.560784}},
    NamedColor{"Pink", {0.737255, 0.560784, 0.560784}},
    NamedColor{"Plum", {0.917647, 0.678431, 0.917647}},
    NamedColor{"Salmon", {0.435294, 0.258824, 0.258824}},
    NamedColor{"SeaGreen", {0.137255, 0.556863, 0.419608}},
    NamedColor{"Sienna", {0.556863, 0.419608, 0.137255}},
    NamedColor{"SkyBlue", {0.196078, 0.6, 0.8}},
    NamedColor{"SlateBlue", {0, 0.498039, 1}},
    NamedColor{"SpringGreen", {0, 1, 0.498039}},
    NamedColor{"SteelBlue", {0.137255, 0.419608, 0.556863}},
    NamedColor{"Tan", {0.858824, 0.576471, 0.439216}},
    NamedColor{"Thistle", {0.847059, 0.74902, 0.847059}},
    NamedColor{"Turquoise", {0.678431, 0.917647, 0.917647}},
    NamedColor{"Violet", {0.309804, 0.184314, 0.309804}},
    NamedColor{"VioletRed", {0.8, 0.196078, 0.6}},
    NamedColor{"Wheat", {0.847059, 0.847059, 0.74902}},
    NamedColor{"YellowGreen", {0.6, 0.8, 0.196078}},
    NamedColor{"SummerSky", {0.22, 0.69, 0.87}},
    NamedColor{"RichBlue", {0.35, 0.35, 0.67}},
    NamedColor{"Brass", {0.71, 0.65, 0.26}},
    NamedColor{"Copper", {0.72, 0.45, 0.2}},
    NamedColor{"Bronze", {0.55, 0.47, 0.14}},
    NamedColor{"Bronze2", {0.65, 0.49, 0.24}},
    NamedColor{"Silver", {0.9, 0.91, 0.98}},
    NamedColor{"BrightGold", {0.85, 0.85, 0.1}},
    NamedColor{"OldGold", {0.81, 0.71, 0.23}},
    NamedColor{"Feldspar", {0.82, 0.57, 0.46}},
    NamedColor{"Quartz", {0.85, 0.85, 0.95}},
    NamedColor{"Mica", {0, 0, 0}},
    NamedColor{"NeonPink", {1, 0.43, 0.78}},
    NamedColor{"DarkPurple", {0.53, 0.12, 0.47}},
    NamedColor{"NeonBlue", {0.3, 0.3, 1}},
    NamedColor{"CoolCopper", {0.85, 0.53, 0.1}},
    NamedColor{"MandarinOrange", {0.89, 0.47, 0.2}},
    NamedColor{"LightWood", {0.91, 0.76, 0.65}},
    NamedColor{"MediumWood", {0.65, 0.5, 0.39}},
    NamedColor{"DarkWood", {0.52, 0.37, 0.26}},
    NamedColor{"SpicyPink", {1, 0.11, 0.68}},
    NamedColor{"SemiSweetChoc", {0.42, 0.26, 0.15}},
    NamedColor{"BakersChoc", {0.36, 0.2, 0.09}},
    NamedColor{"Flesh", {0.96, 0.8, 0.69}},
    NamedColor{"NewTan", {0.92, 0.78, 0.62}},
    NamedColor{"NewMidnightBlue", {0, 0, 0.61}},
    NamedColor{"VeryDarkBrown", {0.35, 0.16, 0.14}},
    NamedColor{"DarkBrown", {0.36, 0.25, 0.2}},
    NamedColor{"DarkTan", {0.59, 0.41, 0.31}},
    NamedColor{"GreenCopper", {0.32, 0.49, 0.46}},
    NamedColor{"DkGreenCopper", {0.29, 0.46, 0.43}},
    NamedColor{"DustyRose", {0.52, 0.39, 0.39}},
    NamedColor{"HuntersGreen", {0.13, 0.37, 0.31}},
    NamedColor{"Scarlet", {0.55, 0.09, 0.09}},
    NamedColor{"Med_Purple", {0.73, 0.16, 0.96}},
    NamedColor{"Light_Purple", {0.87, 0.58, 0.98}},
    NamedColor{"Very_Light_Purple", {0.94, 0.81, 0.99}},
};

// Ignores letter case but nothing else: "med_purple" finds "Med_Purple", while "medpurple" and
// "Gray5" (for "Gray05") find nothing.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter where char is signed: std::tolower() is undefined for negative values other
    // than EOF, which a byte above 127, as in UTF-8 text, would become.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The digit's value from 0 to 15 in either letter case, or -1 for any other character; callers
// must test for -1 before doing arithmetic with it.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sRGB transfer function undone: what a web colour is in linear light.
double linearFromSrgb(int byte) {
  // The divisor is a double on purpose: integer division would turn every byte below 255 into 0.
  const double v = byte / 255.0;
  // Bytes up to 10 (10 / 255 = 0.039) take the straight part, larger ones the power curve. 0 stays
  // 0 and 255 stays 1, but the middle drops: 128 gives v = 0.502 and a result of about 0.216.
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

std::optional<Rgb> parseColor(std::string_view text) {
  // The exact length is what keeps the indexing below in range. A '#' text of another length, such
  // as "#fff", falls through to the table, where no name starts with '#', and so ends as nullopt.
  if (text.size() == 7 && text[0] == '#') {
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
      // The pairs sit at indices 1 and 2, 3 and 4, 5 and 6 for i = 0, 1, 2.
      const int high = hexDigit(text[static_cast<std::size_t>(1 + 2 * i)]);
      const int low = hexDigit(text[static_cast<std::size_t>(2 + 2 * i)]);
      // One bad digit rejects the whole colour, before a -1 can enter the sum.
      if (high < 0 || low < 0) return std::nullopt;
      // "8f" gives 8 * 16 + 15 = 143; two valid digits always land in 0 to 255.
      bytes[i] = high * 16 + low;
    }
    // "#ff0000" equals the table's Red, but "#808080" comes out near 0.216 per channel and so is
    // much darker than Gray50, whose 0.5 is already the final value.
    return Rgb{linearFromSrgb(bytes[0]), linearFromSrgb(bytes[1]), linearFromSrgb(bytes[2])};
  }
  // The first match wins, so an entry added later that differs from an earlier one only in letter
  // case would never be found.
  for (const NamedColor& named : kNamedColors) {
    if (sameLetters(named.name, text)) return named.value;
  }
  return std::nullopt;
}

std::optional<Background> parseBackground(std::string_view text) {
  // Tested before the colours and in lower case only: "Transparent" goes on to parseColor(), which
  // has no such name, and is refused. The empty colour is a filler; the flag alone decides the
  // switch in povraySwitches().
  if (text == "transparent") return Background{true, {}};
  std::optional<Rgb> color = parseColor(text);
  if (!color) return std::nullopt;
  return Background{false, *color};
}

std::optional<FloorKind> parseFloor(std::string_view text) {
  if (text == "checker") return FloorKind::kChecker;
  if (text == "plain") return FloorKind::kPlain;
  // "none" is a valid choice with a value of its own, distinct from the nullopt that means an
  // unknown word.
  if (text == "none") return FloorKind::kNone;
  return std::nullopt;
}

// The result selects the camera direction in viewDirection() (framing.cc), so a new view needs a
// case there as well as a word here.
std::optional<ViewKind> parseView(std::string_view text) {
  if (text == "front") return ViewKind::kFront;
  if (text == "angle") return ViewKind::kAngle;
  if (text == "top") return ViewKind::kTop;
  return std::nullopt;
}

std::optional<Quality> parseQuality(std::string_view text) {
  if (text == "draft") return Quality::kDraft;
  if (text == "normal") return Quality::kNormal;
  if (text == "high") return Quality::kHigh;
  return std::nullopt;
}

// Names come in table order, not sorted, and both spellings appear where the table has both, as
// with "Gray" and "Grey".
std::vector<std::string_view> colorNames() {
  std::vector<std::string_view> names;
  for (const NamedColor& named : kNamedColors) names.push_back(named.name);
  return names;
}

// Quality switches come first, then the one for transparency, which is independent of quality:
// high with a transparent background gives +A0.1 +AM2 +R3 +J +UA.
std::vector<std::string> povraySwitches(const Looks& looks) {
  std::vector<std::string> switches;
  switch (looks.quality) {
    case Quality::kDraft:
      // Antialiasing is turned off explicitly, since POV-Ray also reads INI files, which may have
      // turned it on.
      switches.push_back("-A");
      break;
    case Quality::kNormal:
      // The number is the colour difference between neighbouring pixels above which POV-Ray takes
      // more samples; a lower one smooths more edges and takes longer.
      switches.push_back("+A0.3");
      break;
    case Quality::kHigh:
      // Adaptive super-sampling, finer threshold and deeper recursion, with
      // jitter against the area light's banding.
      for (const char* s : {"+A0.1", "+AM2", "+R3", "+J"}) switches.emplace_back(s);
      break;
  }
  // Asks POV-Ray for an alpha channel, without which the empty background would be written as
  // opaque.
  if (looks.background.transparent) switches.push_back("+UA");
  return switches;
}

}  // namespace glyphray
