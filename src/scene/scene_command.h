// The glyphscene program: its command line, and one run from the scene file
// to every output asked for.
#pragma once

namespace glyphray {

// Runs glyphscene with the program's arguments. Returns the exit status: 0
// on success, 1 after an error (reported on standard error as
// "glyphscene: ..."), 2 after a usage error.
int runSceneCommand(int argc, char** argv);

}  // namespace glyphray
