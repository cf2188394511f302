// Several outputs of one run, replaced all together or not at all.
//
// The way glyphscene (or any program with several outputs) uses it:
//
//   OutputGroup group;
//   for (each OUT) group.add(OUT);      // 1. every temporary opened first
//   ... write through group[i] or the references add() returned ...
//   group.commitAll();                  // 3. renamed only when all are whole
//
// 1. add() opens OUT's temporary at once (ReplacingFile), so an output that
//    cannot be written (a folder, a missing or closed folder, an
//    unwritable device) fails before a byte of any output is written; an
//    output named twice ("b.stl" and "./b.stl", whether or not it exists
//    yet) is refused there too.
// 2. The caller writes every output completely.
// 3. commitAll() first finishes every file (flush, mode, close: where a
//    full disk or a deferred write error shows), and only when all are
//    finished renames them into place, with the stop signals held back so
//    that a signal cannot fall between two renames. Where the file system
//    can (Linux renameat2 RENAME_EXCHANGE: ext4, XFS, Btrfs, tmpfs), an
//    existing destination is swapped with its temporary rather than
//    overwritten, so that a rename that fails part-way is undone: the
//    outputs already swapped get their old files back.
//
// On any failure (an exception from add(), a write, or commitAll(), or the
// group destroyed without commitAll()) no output changes and no temporary
// remains; a stop signal removes them too (orderly_end.h). The exceptions
// are outputs written directly (a device, a FIFO, a socket: /dev/null, a
// pipe), whose bytes leave as they are written; and, on a file system
// without RENAME_EXCHANGE, a rename refused after an earlier one in the same
// commitAll() (the earlier file then stays replaced) - both are said in the
// ToolError's message.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replacing_file.h"

namespace glyphray {

class OutputGroup {
 public:
  OutputGroup() = default;
  OutputGroup(const OutputGroup&) = delete;
  OutputGroup& operator=(const OutputGroup&) = delete;

  // Opens OUT's temporary now (see ReplacingFile for links, devices and
  // folders). The reference stays valid for the group's life. Throws
  // ToolError "OUT: cause", or "OUT: named twice as an output" when OUT
  // names the same file as an output added before.
  ReplacingFile& add(const std::string& path, std::string_view temporarySuffix = {},
                     std::string shownName = {});

  std::size_t size() const { return files_.size(); }
  ReplacingFile& operator[](std::size_t i) { return *files_[i]; }

  // Finishes every output, then renames them all; see above. Throws
  // ToolError naming the output that failed; no output has then changed.
  void commitAll();

 private:
  std::vector<std::unique_ptr<ReplacingFile>> files_;
  bool committed_ = false;
};

}  // namespace glyphray
