// The run's list of open files: the font file and the two output channels,
// in the order they were opened. It answers the same-file check of
// openOutput and closes everything at every end of a run.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "output/text_channel.h"
#include "platform/file_system.h"

namespace glyphray {

class OpenFiles {
 public:
  explicit OpenFiles(FileSystem& files) : files_(files) {}
  // Releases whatever is still open without writing anything; the run has
  // normally called closeAllFiles() long before.
  ~OpenFiles();

  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // Opens the font file for byte reads (see FileSystem::openFont) and puts
  // it on the list. Raises the open's failure at `where`.
  FileHandle openFont(std::string_view name, FailureLocation where);

  // Gives a new file channel for `name`, created or emptied, on the list.
  // Raises "File already open" at `where`, before anything is created or
  // emptied, when `name` denotes a file on the list; other refusals raise
  // the file system's failure.
  TextChannel& openOutput(std::string_view name, FailureLocation where);

  // Closes every file on the list, oldest first, writing out each channel's
  // waiting bytes before its file is closed. A failure is raised after the
  // failing file is off the list; calling again goes on with the rest.
  void closeAllFiles();

  bool empty() const { return open_.empty(); }
  FileSystem& fileSystem() { return files_; }

  // Takes `file` off the list (its channel or owner has released it).
  void forget(FileHandle file);

 private:
  struct Entry {
    FileHandle handle;
    FileId id;
    TextChannel* channel;  // null for the font file
  };

  FileSystem& files_;
  std::vector<Entry> open_;
  // Channels live as long as the list, so that the failure path can still
  // write out their buffers after the writers have unwound.
  std::vector<std::unique_ptr<TextChannel>> channels_;
};

}  // namespace glyphray
