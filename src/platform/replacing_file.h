// Output files that appear complete or not at all.
//
// A ReplacingFile writes under a temporary name in the destination's own
// folder (so the final rename never crosses file systems) and renames the
// temporary over the destination in commit(). Until then the destination is
// exactly as it was: a failure, an exception unwinding past the object, or a
// SIGINT/SIGTERM/SIGHUP ending the process all remove the temporary instead.
#pragma once

#include <string>
#include <string_view>

namespace glyphray {

class ReplacingFile {
 public:
  // Creates the temporary file beside `path`; its name ends in
  // `temporarySuffix` (for programs that go by a file's extension). Its
  // messages name `shownName`, or `path` when that is empty: a file that
  // only serves another (a working file of the output the user asked for)
  // is named as that one. Throws ToolError ("NAME: cause") when the folder
  // cannot take it.
  explicit ReplacingFile(std::string path, std::string_view temporarySuffix = {},
                         std::string shownName = {});
  // Removes the temporary unless commit() succeeded.
  ~ReplacingFile();

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends `bytes`. Writes go out in large blocks, so memory stays constant
  // whatever the output's size. Throws ToolError when the disk refuses them.
  void write(std::string_view bytes);

  // Writes out what is buffered, gives the file the destination's permissions
  // (an existing destination's mode, else 0666 less the umask) and renames it
  // over the destination. Throws ToolError on failure; the destination is
  // then unchanged.
  void commit();

  // Writes out what is buffered, so that another program may read or
  // replace the temporary's content before commit().
  void flush();

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }

 private:
  void writeAll(std::string_view bytes);

  std::string path_;
  std::string shown_;  // the name in messages
  std::string temporary_;
  int fd_ = -1;
  std::string buffer_;
  bool committed_ = false;
};

// Removes the temporaries of every ReplacingFile not yet committed, for a
// signal handler about to end the process: safe to call from one.
void removeTemporariesAtOnce();

// Whether `a` and `b` name one existing file (the same device and inode,
// through links, letter case or other spellings). False when either does
// not exist.
bool namesSameFile(const std::string& a, const std::string& b);

// The error text of `error_number` after "PATH: ", e.g. "out.fnt: No space
// left on device".
std::string describeFileError(const std::string& path, int error_number);

}  // namespace glyphray
