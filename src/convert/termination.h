// How a run ends: in order (files closed, status 0) or through the failure
// path (report, files closed, prompt on an interactive console, status 255).
#pragma once

#include <functional>

#include "base/failure.h"
#include "output/open_files.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace glyphray {

inline constexpr int kExitOrderly = 0;
inline constexpr int kExitFailure = 255;

// Writes one failure report line straight to standard output, past the
// console channel: CR LF, the message, " in line No line number in module
// GLYPHRAY at address ", the location as XXXX:XXXX, CR LF.
void writeFailureReport(ConsoleDevice& console, FailureCode code, FailureLocation where);

// The orderly end: closes all files, their text written out. A failure
// while closing is raised like any other.
void endRun(OpenFiles& files);

// The program's top level: runs `run`, then endRun(). A RunFailure from
// either is reported, every file still open is closed (further close
// failures reported the same way), the prompt is shown when `keyboard` is
// interactive, and 255 is returned; otherwise 0. Running out of memory
// (std::bad_alloc) takes the same path under the message "Out of memory".
int runToEnd(OpenFiles& files, ConsoleDevice& console, Keyboard& keyboard,
             const std::function<void()>& run);

}  // namespace glyphray
