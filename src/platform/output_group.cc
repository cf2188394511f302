/*
 * Replaces a group of output files together, keeping a way back until the last one is in place.
 * add() collects one ReplacingFile per output, and commitAll() finishes them all before it swaps
 * or renames any. What happened to each is recorded under the same index as its file, and the
 * error path reads that record backwards to restore the destinations.
 */
#include "platform/output_group.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// Holds the stop signals back while it lives, in this thread.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      sigaddset(&stops, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  }
  // Restores the earlier mask instead of unblocking, so a signal the caller had already blocked
  // stays blocked.
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

enum class Done { kNothing, kExchanged, kCreated, kOverwritten };

}  // namespace

ReplacingFile& OutputGroup::add(const std::string& path, std::string_view temporarySuffix,
                                std::string shownName) {
  const std::string& shown = shownName.empty() ? path : shownName;
  for (const auto& file : files_) {
    if (namesSameOutput(path, file->path())) throw ToolError(shown + ": named twice as an output");
  }
  // The vector holds pointers, so its growth moves those and leaves references handed out earlier
  // valid.
  files_.push_back(std::make_unique<ReplacingFile>(path, temporarySuffix, std::move(shownName)));
  return *files_.back();
}

void OutputGroup::commitAll() {
  if (committed_) return;
  for (auto& file : files_) file->finish();

  // Covers the undo too: after a swap the temporary's registered name holds the old file, which
  // the stop handler would unlink.
  const HeldSignals held;
  std::vector<Done> done(files_.size(), Done::kNothing);
  std::size_t i = 0;
  try {
    for (; i < files_.size(); ++i) {
      ReplacingFile& file = *files_[i];
      if (file.writesDirectly()) continue;
      const char* temporary = file.temporaryPath().c_str();
      const char* target = file.target().c_str();
      if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
        // The temporary's name now holds the old file, until all are done.
        done[i] = Done::kExchanged;
        continue;
      }
      const int error = errno;
      // These four mean no destination to swap with, or no support for swapping; a plain rename
      // may still work.
      if (error != ENOENT && error != EINVAL && error != ENOSYS && error != ENOTSUP) {
        throw ToolError(describeFileError(file.shownName(), error));
      }
      // Must be asked before publish(), after which the target exists either way.
      const bool existed = ::access(target, F_OK) == 0;
      file.publish();
      done[i] = existed ? Done::kOverwritten : Done::kCreated;
    }
  } catch (const ToolError& error) {
    // Undo what was done, last first.
    bool undoneAll = true;
    // The output that failed is skipped: a failure at i = 2 undoes 1, then 0.
    while (i-- > 0) {
      ReplacingFile& file = *files_[i];
      switch (done[i]) {
        case Done::kExchanged:
          if (renameat2(AT_FDCWD, file.temporaryPath().c_str(), AT_FDCWD, file.target().c_str(),
                        RENAME_EXCHANGE) != 0) {
            undoneAll = false;
          }
          break;
        case Done::kCreated:
          ::unlink(file.target().c_str());
          break;
        case Done::kOverwritten:
          // The rename replaced the old file, so nothing is left to restore.
          undoneAll = false;
          break;
        case Done::kNothing:
          break;
      }
    }
    if (undoneAll) throw;
    throw ToolError(std::string(error.what()) +
                    "; outputs renamed before it could not all be restored");
  }
  // Every output in place: the old files go (the temporaries' names hold
  // them after an exchange; the ReplacingFiles remove them when the group
  // goes, or a stop signal does).
  for (std::size_t j = 0; j < files_.size(); ++j) {
    if (done[j] == Done::kExchanged) ::unlink(files_[j]->temporaryPath().c_str());
  }
  committed_ = true;
}

}  // namespace glyphray
