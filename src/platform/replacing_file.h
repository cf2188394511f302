// Output files that appear complete or not at all.
//
// A ReplacingFile writes under a temporary name in the destination's own
// folder (so the final rename never crosses file systems) and renames the
// temporary over the destination in commit(). Until then the destination is
// exactly as it was: a failure, an exception unwinding past the object, or a
// stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ending the process all
// remove the temporary instead (orderly_end.h; however many files are open).
//
// What the destination is decides how it is written:
// - a regular file, or no file yet: replaced through the temporary, which
//   has a short name of its own (".NAME.XXXXXX", NAME cut to 20 bytes), so
//   that every name the file system allows works;
// - a symbolic link (a chain of them): followed; the file it leads to is
//   replaced in that file's folder, and the link stays a link (a link to
//   nothing creates its target);
// - a character device, a FIFO or a socket (/dev/null, /dev/stdout on a
//   pipe, a named pipe with a reader): written directly, without a
//   temporary; its bytes go out as they are written and cannot be taken
//   back;
// - a folder (or a name ending in '/'): refused, "NAME: is a folder, not a
//   file"; a block device: refused as well.
#pragma once

#include <string>
#include <string_view>

#include "platform/orderly_end.h"

namespace glyphray {

class ReplacingFile {
 public:
  // Opens the temporary beside the destination (or the destination itself,
  // for a device, FIFO or socket); a temporary's name ends in
  // `temporarySuffix` (for programs that go by a file's extension). Its
  // messages name `shownName`, or `path` when that is empty: a file that
  // only serves another (a working file of the output the user asked for)
  // is named as that one. Throws ToolError ("NAME: cause") when the
  // destination cannot be written.
  explicit ReplacingFile(std::string path, std::string_view temporarySuffix = {},
                         std::string shownName = {});
  // Removes the temporary unless it was published.
  ~ReplacingFile();

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends `bytes`. Writes go out in large blocks, so memory stays constant
  // whatever the output's size. Throws ToolError when the disk refuses them
  // (EFBIG under `ulimit -f`: "NAME: file too large (ulimit -f)"; a pipe
  // whose reader has gone, with SIGPIPE ignored: "NAME: Broken pipe").
  void write(std::string_view bytes);

  // Writes out what is buffered, so that another program may read or
  // replace the temporary's content before commit().
  void flush();

  // The two phases of commit(), for outputs that must all be replaced or
  // none (OutputGroup):
  // finish() writes out what is buffered, gives the temporary the
  // destination's permissions (an existing destination's mode, else 0666
  // less the umask) and closes it; every write error a file system defers
  // shows here. The destination is still as it was. Throws ToolError.
  void finish();
  // publish() renames the finished temporary over the destination (nothing
  // for a direct output). Throws ToolError; the destination is then
  // unchanged.
  void publish();

  // finish() and publish(): the destination replaced by the complete file.
  void commit();

  // Whether the destination is written directly (a device, FIFO or socket).
  bool writesDirectly() const { return temporary_.empty(); }

  // The name as given.
  const std::string& path() const { return path_; }
  // The file that is replaced: `path` with its symbolic links followed.
  const std::string& target() const { return target_; }
  // The temporary's name; empty for a direct output.
  const std::string& temporaryPath() const { return temporary_; }
  // The name in messages.
  const std::string& shownName() const { return shown_; }

 private:
  void writeAll(std::string_view bytes);
  void openDirectly(int openFlags);

  std::string path_;
  std::string shown_;
  std::string target_;
  std::string temporary_;
  RemovalOnStop removal_;  // the temporary, while it is one
  int fd_ = -1;
  std::string buffer_;
  bool finished_ = false;
  bool published_ = false;
};

// The folder of `path` ("." for a bare name, "/" for one in the root) and
// its last part.
std::string folderOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// Removes the temporaries of every ReplacingFile not yet committed, and
// ends a running POV-Ray, for a signal handler about to end the process:
// safe to call from one (orderly_end.h's cleanUpAtOnce()).
void removeTemporariesAtOnce();

// Whether `a` and `b` name one existing file (the same device and inode,
// through links, letter case or other spellings). False when either does
// not exist.
bool namesSameFile(const std::string& a, const std::string& b);

// Whether two output names would write one file, whether or not it exists
// yet: the same normalised path (symbolic links followed, the folder
// resolved, the base name compared; "b.stl", "./b.stl" and "sub/../b.stl"
// are one), or one existing file (namesSameFile).
bool namesSameOutput(const std::string& a, const std::string& b);

// `path` with its symbolic links followed as a ReplacingFile follows them
// (relative targets from the link's folder), up to 40 links; `path` itself
// when it is no link. Throws ToolError "PATH: Too many levels of symbolic
// links" past that.
std::string followLinks(const std::string& path);

// The error text of `error_number` after "PATH: ", e.g. "out.fnt: No space
// left on device"; EFBIG under a file-size limit is "out.fnt: file too
// large (ulimit -f)".
std::string describeFileError(const std::string& path, int error_number);

}  // namespace glyphray
