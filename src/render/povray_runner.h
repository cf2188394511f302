// Rendering a .pov scene into a PNG with the POV-Ray program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray {

// Where `program` is found on PATH (an executable regular file), as an
// absolute path, if anywhere. Only absolute entries of PATH are searched:
// an empty entry or a relative one ("", ".", "bin") would name the current
// folder, or whichever folder the program is run in later, so it is
// skipped. Without PATH, /usr/local/bin:/usr/bin:/bin.
std::optional<std::string> findOnPath(std::string_view program);

// findOnPath("povray"). Call it once, before any change of folder, and
// give the result to every RenderJob.
std::optional<std::string> findPovray();

struct RenderJob {
  std::string folder;     // where POV-Ray runs: it reads and writes only there
  std::string sceneName;  // the .pov, a name inside `folder`
  std::string imageName;  // the .png to write, a name inside `folder`
  int width = 800;
  int height = 300;
  bool showProgress = false;  // show POV-Ray's own output on standard error (escaped)
  std::string shownName;      // the output's name in messages
  // The program, an absolute path (findPovray()); empty: found on PATH now.
  std::string program;
  // Switches for how the picture looks (anti-aliasing, an alpha channel);
  // none: anti-aliased, opaque.
  std::vector<std::string> switches;
};

// Runs POV-Ray on the job, anti-aliased, without a display window. Debian's
// POV-Ray may only read and write in its working folder and a few fixed
// places, hence the one folder for both files.
//
// POV-Ray runs in a process group of its own, registered with
// orderly_end.h: a stop signal to this process ends POV-Ray (and anything
// it started) before this process ends. POV-Ray's state file
// (IMAGE-STEM.pov-state) is removed whatever happens, a stop signal
// included; so is the image unless the render succeeds. Its log is read through a pipe and shown
// (progress) or quoted (failure) with control bytes and ill-formed UTF-8 escaped.
//
// Succeeds only when POV-Ray ends with status 0 and the image is a PNG of
// `width` x `height` (its signature and IHDR). Throws ToolError when
// POV-Ray is not on PATH (saying how to get it), fails (with the last lines
// of its log unless they were shown already), or writes anything else.
void renderWithPovray(const RenderJob& job);

// Whether `bytes` start as a PNG of `width` x `height`: the 8-byte
// signature, then an IHDR chunk of 13 bytes with those sides.
bool isPngOfSize(std::string_view bytes, int width, int height);

}  // namespace glyphray
