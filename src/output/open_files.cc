/*
 * Keeps one list entry per open handle, with the file's identity and, for an output, its channel.
 * A channel's close() must take its entry off the list, or closeAllFiles() would loop on it for
 * ever.
 */
#include "output/open_files.h"

#include <algorithm>

namespace glyphray {

OpenFiles::~OpenFiles() {
  for (const Entry& entry : open_) files_.close(entry.handle);
}

FileHandle OpenFiles::openFont(std::string_view name, FailureLocation where) {
  const OpenResult result = files_.openFont(name);
  if (!result.ok()) raiseFailure(*result.failure, where);
  open_.push_back({result.handle, result.id, nullptr});
  return result.handle;
}

TextChannel& OpenFiles::openOutput(std::string_view name, FailureLocation where) {
  if (const std::optional<FileId> existing = files_.identify(name)) {
    const bool alreadyOpen =
        std::any_of(open_.begin(), open_.end(), [&](const Entry& e) { return e.id == *existing; });
    if (alreadyOpen) raiseFailure(FailureCode::kFileAlreadyOpen, where);
  }
  const OpenResult result = files_.createOutput(name);
  if (!result.ok()) raiseFailure(*result.failure, where);
  // The entry holds a bare pointer, which stays good when channels_ grows because the vector moves
  // only the owners.
  channels_.push_back(std::make_unique<TextChannel>(files_, result.handle, *this));
  open_.push_back({result.handle, result.id, channels_.back().get()});
  return *channels_.back();
}

void OpenFiles::forget(FileHandle file) {
  std::erase_if(open_, [file](const Entry& e) { return e.handle == file; });
}

void OpenFiles::closeAllFiles() {
  while (!open_.empty()) {
    // A copy, as forget() erases the element before its handle is closed.
    const Entry entry = open_.front();
    if (entry.channel != nullptr) {
      entry.channel->close();  // takes itself off the list
      continue;
    }
    // Off the list first, so the destructor cannot close the handle again after a raise.
    forget(entry.handle);
    const IoResult result = files_.close(entry.handle);
    if (!result.ok()) raiseFailure(*result.failure, location::kCloseFile);
  }
}

}  // namespace glyphray
