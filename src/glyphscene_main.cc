// glyphscene: turns a scene file written by glyphray into POV-Ray files, a
// picture and meshes.
#include "scene/scene_command.h"

int main(int argc, char** argv) {
  return glyphray::runSceneCommand(argc, argv);
}
