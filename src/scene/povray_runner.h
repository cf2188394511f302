// Rendering a .pov scene into a PNG with the POV-Ray program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glyphray {

// Where `program` is found on PATH (an executable file), if anywhere.
std::optional<std::string> findOnPath(std::string_view program);

struct RenderJob {
  std::string folder;     // where POV-Ray runs: it reads and writes only there
  std::string sceneName;  // the .pov, a name inside `folder`
  std::string imageName;  // the .png to write, a name inside `folder`
  int width = 800;
  int height = 300;
  bool showProgress = false;  // let POV-Ray's own output reach standard error
  std::string shownName;      // the output's name in messages
};

// Runs povray (found on PATH) on the job, anti-aliased, without a display
// window. Debian's POV-Ray may only read and write in its working folder
// and a few fixed places, hence the one folder for both files. Throws
// ToolError when povray is not on PATH (saying how to get it) or fails (with
// the last lines of its log unless they were shown already).
void renderWithPovray(const RenderJob& job);

}  // namespace glyphray
