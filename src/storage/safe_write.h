// Writing a whole file without harming what the name stands for, and the user's message when it fails: the one service
// behind Save, the settings file and the chart's exports.
//
// - A symbolic link is followed, a chain of them too, to the name it finally stands for (a relative target is taken
//   in the folder of its link); that file is written and every link stays a link. A link to nothing creates the file
//   it names when that file's folder exists.
// - A new name, or a regular file with one name: the bytes go to a file without a name in the same folder (O_TMPFILE),
//   which takes the old file's owner, group and permission bits and is flushed to the disk; only then is it given a
//   hidden name and renamed over the old file. Until the rename the old file is untouched, and a failure or a killed
//   process leaves nothing, but for a kill between those last two calls. The hidden name, ".quenrik-<16 hex
//   digits>.saving", is 32 bytes whatever the target's length and the same for every save of that name, and each save
//   first removes what an ended one left under it. Where the file system has no files without a name, the bytes are
//   written under the hidden name itself, which the save holds locked (flock): a hidden file that nobody holds is
//   left over and removed, one that another save holds is waited for, at most the stall limit.
// - A regular file written in place instead, because a new file would break what the user set up: one with more
//   than one hard link (every name must see the new contents), one in a folder that refuses new files while the file
//   itself is writable, and one whose owner or group a new file could not take (saving as another user). The old
//   contents are kept in memory; if writing fails they are written back and the file cut to its old size.
// - A character or block device, FIFO or socket (also through a symbolic link, such as /proc/self/fd/1): written in
//   place, as a plain create would, or refused, as the caller chooses. It is opened and written without blocking: a
//   FIFO nobody reads from fails at once, and a reader that takes nothing for Patience::stallLimit (10 s) ends the
//   write. It is never read.
// - A folder is refused.
//
// While a write waits for a reader, and between the chunks of a large write, the caller's keepGoing is asked about
// every askInterval; when it answers false the write ends at once, as a failure does. A regular file on a file system
// that stops answering can still hold a single write, flush or close: see "Writing a file" in docs/decisions.md.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

namespace safe_write {

// The longest a write waits for a reader that takes no data before it fails.
inline constexpr std::chrono::milliseconds kStallLimit{10'000};
// How often a waiting write asks the caller whether to go on.
inline constexpr std::chrono::milliseconds kAskInterval{50};

// Asked while a write waits and between the chunks of a large write: true to go on, false to end the write now.
using KeepGoing = std::function<bool()>;

struct Patience {
  KeepGoing keepGoing{};                                 // none: the write goes on until it ends or stalls
  std::chrono::milliseconds stallLimit = kStallLimit;    // the longest wait in which nothing is taken
  std::chrono::milliseconds askInterval = kAskInterval;  // the time between two questions to keepGoing
};

// What the caller wants done with a target that is a device, FIFO or socket.
enum class OtherTargets { WriteInPlace, Refuse };

enum class Problem {
  IsFolder,           // the name is a folder
  NotRegular,         // a device, FIFO or socket, refused by the caller's choice
  NotWritable,        // the existing file or device cannot be opened for writing (rights; a FIFO without a reader)
  NoNewFile,          // nothing exists to write in place and no file can be created in the folder
  LinkFolderMissing,  // a symbolic link names a file whose folder does not exist
  WriteFailed,        // writing, flushing or closing failed (a full disk, a size limit); the old contents stay
  NotReplaced,        // the finished file could not be renamed over the old one; the old file stays
  Stalled,            // the reader took nothing for the stall limit
  ReaderClosed,       // the reader closed its end before it had taken everything
  Abandoned,          // keepGoing answered false; the old contents stay
  Busy,               // another save of the same name kept its hidden file for the stall limit
};

struct Failure {
  Problem problem;
  std::string reason;  // the system's own words for the last failed call; for Stalled how long it waited
  std::filesystem::path linkedFile = {};  // for LinkFolderMissing: the file the link names
};

// Writes bytes as the whole content of the file at path. Nothing when it worked.
std::optional<Failure> WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, OtherTargets others,
                                      const Patience& patience = {});

// A path given as text (by a file dialog, the command line or a settings value), taken as UTF-8.
std::filesystem::path PathFromText(const std::string& text);

// Writes bytes as the whole file at path through WriteWholeFile, devices, FIFOs and sockets in place. Nothing when it
// worked; else the message for the user, "Can't save '<path>': <why>".
std::optional<std::string> SaveFile(const std::string& path, std::string_view bytes, const Patience& patience = {});

}  // namespace safe_write

}  // namespace storage
