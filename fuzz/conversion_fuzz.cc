// libFuzzer target for a whole conversion run.
//
// The data gives a command tail (mostly an option and one of a few names,
// sometimes any text), the keys the run sees, a few faults of the file
// system, and the font file's bytes. The run goes through runProgram() on
// an in-memory file system that holds the font under several names, a
// console that keeps its text and a keyboard that plays back the keys.
//
// Every run must end with status 0 or 255 and leave no file open. After
// status 255 the console ends with a failure report line (one of the fixed
// messages, the fixed text and a location XXXX:XXXX in upper-case hex), then
// the prompt when the run was interactive, and the keyboard was waited on
// exactly once. After status 0 the console ends with a complete line and
// nobody waited for a key. Every write to an output file is one block of
// 512 bytes, except the last, which holds the rest and is not empty.
//
// The disk holds at most 8 KiB, so even the largest fonts end quickly with
// "Disk full": the preview takes one byte per pixel visited.
//
// Any violation aborts, which libFuzzer reports as a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "convert/command_line.h"
#include "convert/run_driver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace {

using glyphray::KeyPoll;

[[noreturn]] void violation(const char* what, std::string_view tail, int status,
                            const std::string& console) {
  std::fprintf(stderr, "conversion_fuzz: %s\n  tail: [%.*s]\n  status: %d\n  console: [", what,
               static_cast<int>(tail.size()), tail.data(), status);
  for (const char c : console) {
    if (c == '\r') {
      std::fputs("\\r", stderr);
    } else if (c == '\n') {
      std::fputs("\\n", stderr);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fputs("]\n", stderr);
  std::abort();
}

constexpr std::string_view kReportMiddle = " in line No line number in module GLYPHRAY at address ";
constexpr std::string_view kPrompt = "\r\nHit any key to return to system\r\n";
constexpr std::size_t kDiskCapacity = 8 * 1024;

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isHex4(std::string_view text) {
  if (text.size() != 4) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Whether `console` ends with "\r\n<message> in line ... XXXX:XXXX\r\n"
// with one of the fixed messages.
bool endsWithReport(std::string_view console) {
  if (!endsWith(console, "\r\n")) return false;
  console.remove_suffix(2);
  if (console.size() < 9 || !isHex4(console.substr(console.size() - 4)) ||
      console[console.size() - 5] != ':' || !isHex4(console.substr(console.size() - 9, 4))) {
    return false;
  }
  console.remove_suffix(9);
  if (!endsWith(console, kReportMiddle)) return false;
  console.remove_suffix(kReportMiddle.size());
  for (int code = 0; code < 256; ++code) {
    const std::string_view message =
        glyphray::failureMessage(static_cast<glyphray::FailureCode>(code));
    if (endsWith(console, message) &&
        endsWith(console.substr(0, console.size() - message.size()), "\r\n")) {
      return true;
    }
  }
  return false;
}

// Names the font is stored under, and names a tail may give.
constexpr std::string_view kStoredNames[] = {"FONT.FNT", "Mixed.fnt",  "F.BIN", "X.DAT",
                                             "Y.deb",    "SUB/IN.FNT", "DOT."};
constexpr std::string_view kTailNames[] = {
    "FONT",     "font.fnt", "MIXED",        "F.BIN", "X.DAT",  "x.dat",    "Y.DEB",
    "SUB\\IN",  "sub/in",   "DOT.",         "NEW",   "A:FONT", "BAD+NAME", "NO\\DIR\\F",
    "..\\FONT", ".BIN",     "FONT.FNT.FNT", "F*",    "FONT ",  "",
};

std::string makeTail(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 4) == 0) return in.ConsumeRandomLengthString(126);
  std::string tail;
  if (in.ConsumeBool()) {
    tail += '-';
    // ':' stands for any character that is not a digit.
    tail += static_cast<char>(in.ConsumeIntegralInRange<int>('0', '9' + 1));
    tail += in.ConsumeBool() ? ' ' : in.ConsumeIntegral<char>();
  }
  tail += kTailNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTailNames) - 1)];
  if (in.ConsumeIntegralInRange(0, 7) == 0) tail = "  " + tail;
  return tail;
}

// The names the run gives its output files, or none for the usage text.
std::vector<std::string> outputNames(std::string_view tail) {
  const glyphray::ParsedTail parsed =
      glyphray::parseCommandTail(glyphray::normaliseCommandTail(tail));
  if (parsed.fileName.empty()) return {};
  const std::string base = glyphray::splitFileName(parsed.fileName).baseName;
  return {base + ".dat", base + ".deb"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string tail = makeTail(in);
  const int keys = in.ConsumeIntegralInRange(0, 6);
  constexpr KeyPoll kLast[] = {KeyPoll::kNone, KeyPoll::kEndOfInput, KeyPoll::kEscape};
  const KeyPoll last = kLast[in.ConsumeIntegralInRange<std::size_t>(0, 2)];
  const bool interactive = in.ConsumeBool();
  const bool screen = in.ConsumeBool();
  const int fault = in.ConsumeIntegralInRange(0, 15);
  const std::string font = in.ConsumeRemainingBytesAsString();

  glyphray::MemoryFileSystem files;
  for (const std::string_view name : kStoredNames) files.addFile(name, font);
  files.setCapacity(fault == 1 ? font.size() % 2048 : kDiskCapacity);
  if (fault == 2) files.setMaxOpen(static_cast<std::size_t>(font.size() % 3));
  if (fault == 3) files.refuseRead("FONT.FNT", glyphray::FailureCode::kDiskMediaError);
  if (fault == 4) files.refuseOpen("FONT.dat", glyphray::FailureCode::kPermissionDenied);
  if (fault == 5) files.refuseOpen("FONT.deb", glyphray::FailureCode::kDiskNotReady);

  glyphray::FakeConsole console(screen);
  // `keys` ordinary keys, then `last` for ever.
  glyphray::ScriptedKeyboard keyboard(
      std::vector<KeyPoll>(static_cast<std::size_t>(keys), KeyPoll::kOther), last, interactive);
  const int status = glyphray::runProgram(tail, files, console, keyboard);
  const std::string& text = console.text();

  if (status != 0 && status != 255) {
    violation("exit status other than 0 and 255", tail, status, text);
  }
  if (files.openCount() != 0) violation("a file is still open", tail, status, text);
  if (status == 255) {
    std::string_view report = text;
    if (interactive) {
      if (!endsWith(report, kPrompt)) violation("no prompt after the failure", tail, status, text);
      report.remove_suffix(kPrompt.size());
    }
    if (!endsWithReport(report)) violation("no failure report at the end", tail, status, text);
    if (keyboard.waits() != (interactive ? 1 : 0)) {
      violation("waited for a key the wrong number of times", tail, status, text);
    }
  } else {
    if (!endsWith(text, "\r\n")) violation("orderly end inside a console line", tail, status, text);
    if (keyboard.waits() != 0) {
      violation("waited for a key after an orderly end", tail, status, text);
    }
  }

  for (const std::string& name : outputNames(tail)) {
    const std::vector<std::size_t>& writes = files.writeSizes(name);
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const bool lastWrite = i + 1 == writes.size();
      if (lastWrite ? (writes[i] == 0 || writes[i] > 512) : writes[i] != 512) {
        violation("an output file written other than in 512-byte blocks", tail, status, text);
      }
    }
  }
  return 0;
}
