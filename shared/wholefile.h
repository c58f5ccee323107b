#pragma once
// Writing a file whole. The new content goes into a temporary file beside the target, written
// only through the descriptor that created it, flushed to disk and renamed over the name, and
// the folder is flushed too: whoever looks at the name, also after the program was killed at any
// moment, finds the old file or the new one, complete. A failure removes the temporary file and
// leaves the name as it was.
//
// A name that is a symbolic link is followed: the file it names is written and the link stays; a
// link to a missing file creates that file.
//
// Three policies:
//   strict       files that nobody watches being written (checkpoints, pictures, tables): always
//                the temporary file and the rename, and a failure when that cannot be done.
//   live         files only a live viewer reads, replaced again and again (a watched run's): as
//                strict, but nothing is flushed to disk, which would cost the writer a wait on
//                a busy disk at every write. A reader sees the old file or the new one, whole;
//                after a crash of the machine the name may hold neither.
//   interactive  saves the user asked for (a status file, a map): the rename where it keeps
//                everything of the old file (a plain file with one link, of the user's own, in a
//                folder the user may write, with room for the copy); otherwise the old file is
//                written in place and flushed, so that a save still works in a closed folder, on
//                a nearly full disk, over another user's file or a hard link. The final bytes are
//                the same either way.
// With either policy a target that is not a plain file (a device, a pipe) is written directly:
// there is nothing there to keep whole.
//
// Temporary files are named ".tavo-save-" and six letters or digits. A save that was killed
// leaves its temporary file behind; such files are removed once nobody holds them locked and
// they are a minute old, and no other file. A run looks for them in a folder at its first save
// there; its later saves into that folder look again only at the ones that were too young or
// still locked then, so that a save's cost does not grow with the folder.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/posixfile.h"

namespace tavo {

enum class WritePolicy { strict, interactive, live };

// The old file's bytes beyond the end of the new content: gone, or kept as they were (a save
// that writes a fixed layout over a longer file keeps the longer file's tail).
enum class OldTail { drop, keep };

// The streaming form: open it for a path, write the content in pieces, commit. Until commit has
// succeeded the target is untouched; a writer destroyed without a commit removes its temporary
// file. An interactive writer holds the content in memory until the commit, where it chooses
// between the rename and writing in place (its saves are small); a strict one streams it to
// the temporary file. Failures are Failure with the code of the errno, mapped for the path as
// given; a termination signal during a wait is Interrupted.
class WholeFileWriter {
 public:
  WholeFileWriter(const std::string& path, WritePolicy policy, OldTail tail = OldTail::drop);
  WholeFileWriter(WholeFileWriter&&) noexcept;
  WholeFileWriter& operator=(WholeFileWriter&&) noexcept;
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;
  ~WholeFileWriter();

  // Appends bytes to the new content.
  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  // Puts the new content under the name. A writer can be committed once; writing after it is
  // an error of the program (std::logic_error).
  void commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The one-call form: `path` holds `bytes` (and, with OldTail::keep, the old file's bytes after
// them) once it returns.
void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    WritePolicy policy, OldTail tail = OldTail::drop);

// Fails, as a save to `path` would, when `path` names a file the user may not write (a missing
// name passes: whether it can be made shows when it is made).
void requireWritable(const std::string& path);

// A rescue file, made under a name that was free: `stem` + `extension`, or when that exists the
// first free of `stem`-1 + `extension`, `stem`-2 + `extension`, ... Each name is created
// exclusively (O_EXCL), so no existing file, and no symbolic link, is ever written through.
struct NewFile {
  std::string name;
  PosixFile file;
};
NewFile createNumberedFile(std::string_view stem, std::string_view extension);

// The same, written whole with `bytes` and flushed; returns the name used. A failure removes the
// file it made and goes on.
std::string writeNumberedFile(std::string_view stem, std::string_view extension,
                              std::span<const std::uint8_t> bytes);

// What a killed save of ours left in `folder`: the exact temporary-name pattern, a plain file of
// the user's own, unlocked and unchanged for a minute. Every save calls it before it writes: the
// first call for a folder reads the folder, later ones look only at what that reading left to
// watch. Here for its tests.
void removeAbandonedTemporaries(const std::string& folder);
bool isTemporaryName(std::string_view name);

}  // namespace tavo
