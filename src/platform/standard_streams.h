// The three standard streams, made safe before the run opens anything.
#pragma once

namespace glyphray {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing), so that no file the run opens later can
// take one of them: a closed standard output would otherwise receive the
// console text in the font or the scene file. A closed standard input then
// reads as an empty one. Call first thing in main(), before anything else
// opens a descriptor. When /dev/null cannot be opened the process ends at
// once with status 255, having opened nothing.
void openMissingStandardStreams();

}  // namespace glyphray
