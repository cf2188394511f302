/*
 * Turns the argument list into a CommandLine in one getopt_long scan followed by checks on what is
 * left. Option values are stored as they are met, and the first problem is only remembered,
 * because a later --help or --version must still win. After the scan come that problem, then the
 * operand count and names, and last the --show text, which needs the final charset. The scan uses
 * getopt's global state, so two threads must not parse at the same time.
 */
#include "font_import/command_line.h"

#include <getopt.h>

#include <string_view>
#include <vector>

#include "base/tool_error.h"
#include "base/whole_number.h"
#include "font_import/glyph_art.h"

namespace glyphray {
namespace {

// FreeType takes pixel sizes up to 65535.
constexpr long kLargestSize = 65535;

// 256 lies above every character value, so the code of --show, which has no short form, cannot
// collide with a letter or with getopt's own ':' and '?'.
enum LongOnly { kShowOption = 256 };

// With a null flag pointer getopt_long returns the last field, so a long option and its short form
// reach the same case.
const option kOptions[] = {
    {"charset", required_argument, nullptr, 'c'},
    {"size", required_argument, nullptr, 's'},
    {"show", required_argument, nullptr, kShowOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh CommandLine, so no half-parsed options or operands travel with the error.
CommandLine usageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char* const* argv) {
  CommandLine line;
  std::optional<std::string> showText;
  std::optional<std::string> firstError;
  const auto problem = [&](std::string error) {
    if (!firstError) firstError = std::move(error);
  };
  // getopt_long keeps its place in globals: 0 starts a fresh scan. Its own
  // messages are off; the program words its errors itself.
  optind = 0;
  opterr = 0;
  // The scan permutes argv's pointers, not the strings; work on a copy so
  // the caller's argv stays as it was.
  std::vector<char*> args(argv, argv + argc);
  // Ends the copy with a null pointer, as argv itself ends.
  args.push_back(nullptr);
  int option = 0;
  // The leading ':' makes a missing value come back as ':' instead of '?', which keeps it apart
  // from an unknown option.
  while ((option = getopt_long(argc, args.data(), ":c:s:hV", kOptions, nullptr)) != -1) {
    switch (option) {
      case 'c':
        if (std::optional<Charset> charset = parseCharset(optarg)) {
          line.import.charset = *charset;
        } else {
          problem(std::string("--charset: unknown charset '") + optarg + "' (cp437 or latin1)");
        }
        break;
      case 's':
        if (std::optional<long> size = parseWholeNumber(optarg, 1, kLargestSize)) {
          line.import.size = static_cast<unsigned>(*size);
        } else {
          problem(wholeNumberMessage("--size", optarg, 1, kLargestSize, "a pixel size"));
        }
        break;
      case kShowOption:
        // Kept as text for now: a --charset later on the line still changes which codes it means.
        // A repeated --show replaces the earlier one.
        showText = optarg;
        break;
      case 'h':
        line.action = CommandLine::Action::kHelp;
        return line;
      case 'V':
        line.action = CommandLine::Action::kVersion;
        return line;
      case ':':
        problem("option '" + std::string(args[static_cast<std::size_t>(optind) - 1]) +
                "' needs a value");
        break;
      default:
        // An unknown short option leaves its letter in optopt; an unknown long one leaves 0, so
        // the whole word is taken from the list, just before optind.
        problem(optopt != 0 ? std::string("unknown option '-") + static_cast<char>(optopt) + "'"
                            : "unknown option '" +
                                  std::string(args[static_cast<std::size_t>(optind) - 1]) + "'");
        break;
    }
  }
  if (firstError) return usageError(*firstError);
  // The scan has moved the operands behind the options, with optind at the first: argc 5 and
  // optind 3 leave two.
  const int operands = argc - optind;
  if (operands != 2) {
    return usageError(operands < 2 ? "needs an INPUT font and an OUTPUT .fnt file"
                                   : "too many operands: only INPUT and OUTPUT");
  }
  line.input = args[static_cast<std::size_t>(optind)];
  line.output = args[static_cast<std::size_t>(optind) + 1];
  if (line.input.empty() || line.output.empty()) return usageError("an empty file name");
  if (showText) {
    try {
      line.show = codesOfText(*showText, line.import.charset);
    } catch (const ToolError& error) {
      return usageError(error.what());
    }
  }
  return line;
}

std::string usageText() {
  return "Usage: glyphfont [--charset cp437|latin1] [--size PX] [--show TEXT] INPUT OUTPUT.fnt\n"
         "Turns a font (PSF1/PSF2, GNU Unifont .hex, BDF, PCF, Windows .fon,\n"
         "TrueType/OpenType; plain or gzip-compressed) into a .fnt font of 256\n"
         "characters for glyphray.\n"
         "\n"
         "  -c, --charset=SET  the character each code stands for: cp437 (default) or latin1\n"
         "  -s, --size=PX      pixel size of an outline font (required for one);\n"
         "                     the strike of a bitmap font that has several\n"
         "      --show=TEXT    draw TEXT in the new font with '#' after writing it\n"
         "  -h, --help         print this help and exit\n"
         "  -V, --version      print the version and exit\n"
         "\n"
         "OUTPUT is replaced only when it is complete; on any failure it stays as it was.\n"
         "Exit status: 0 done, 1 the font could not be converted, 2 a usage error.\n";
}

std::string versionText(const std::string& product, const std::string& version) {
  return "glyphfont (" + product + ") " + version + "\n";
}

}  // namespace glyphray
