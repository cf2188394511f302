#include "convert/termination.h"

#include <new>
#include <string_view>

#include "base/hex_digits.h"
#include "convert/failure_locations.h"

namespace glyphray {

namespace {

constexpr std::string_view kReportMiddle = " in line No line number in module GLYPHRAY at address ";
constexpr std::string_view kPrompt = "Hit any key to return to system";
// A run that memory gives out on cannot go on; it ends like a failure under
// this message, which has no code of its own.
constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

// The report goes out a character at a time, unbuffered and without
// building a string, so that it still works when memory has run out.
void writeEach(ConsoleDevice& console, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) console.write(text.substr(i, 1));
}

void writeHex4(ConsoleDevice& console, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    console.write(kHexDigits.substr(static_cast<std::size_t>((value >> shift) & 0xF), 1));
  }
}

void writeReportLine(ConsoleDevice& console, std::string_view message, FailureLocation where) {
  writeEach(console, "\r\n");
  writeEach(console, message);
  writeEach(console, kReportMiddle);
  writeHex4(console, where.component);
  writeEach(console, ":");
  writeHex4(console, where.step);
  writeEach(console, "\r\n");
}

// The failure path once the first report line is out: every file still
// open is closed with its text written out, a file that fails to close is
// reported under the first failure's location and the closing goes on; then
// the prompt on an interactive console.
int finishFailedRun(OpenFiles& files, ConsoleDevice& console, Keyboard& keyboard,
                    FailureLocation first) {
  for (;;) {
    try {
      files.closeAllFiles();
      break;
    } catch (const RunFailure& further) {
      // The failing file is off the list already, so the loop ends.
      writeReportLine(console, failureMessage(further.code()), first);
    }
  }
  if (keyboard.interactive()) {
    writeEach(console, "\r\n");
    writeEach(console, kPrompt);
    keyboard.waitForKey();
    writeEach(console, "\r\n");
  }
  return kExitFailure;
}

}  // namespace

void writeFailureReport(ConsoleDevice& console, FailureCode code, FailureLocation where) {
  writeReportLine(console, failureMessage(code), where);
}

void endRun(OpenFiles& files) {
  files.closeAllFiles();
}

int runToEnd(OpenFiles& files, ConsoleDevice& console, Keyboard& keyboard,
             const std::function<void()>& run) {
  try {
    run();
    endRun(files);
    return kExitOrderly;
  } catch (const RunFailure& failure) {
    writeFailureReport(console, failure.code(), failure.where());
    return finishFailedRun(files, console, keyboard, failure.where());
  } catch (const std::bad_alloc&) {
    writeReportLine(console, kOutOfMemoryMessage, location::kOutOfMemory);
    return finishFailedRun(files, console, keyboard, location::kOutOfMemory);
  }
}

}  // namespace glyphray
