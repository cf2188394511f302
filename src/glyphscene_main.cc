// glyphscene: turns a scene file written by glyphray into POV-Ray files, a
// picture and meshes.
#include "platform/orderly_end.h"
#include "scene/scene_command.h"

int main(int argc, char** argv) {
  // A closed pipe or `ulimit -f` fails a write with a message; a stop
  // signal ends POV-Ray and removes every temporary before the program ends.
  glyphray::installOrderlyEnd();
  return glyphray::runSceneCommand(argc, argv);
}
