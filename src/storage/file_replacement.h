// Writing a whole file without harming what the name stands for: the one routine behind Save and the settings file.
//
// - A new name, or a regular file with one name: the bytes go to a hidden file beside it (".NAME.XXXXXX.saving"),
//   which takes the old file's owner, group and permission bits, is flushed to the disk and renamed over the old
//   one. Until the rename the old file is untouched; on any failure the hidden file is removed.
// - A regular file written in place instead, because a new file would break what the user set up: one with more
//   than one hard link (every name must see the new contents), one in a folder that refuses new files while the file
//   itself is writable, and one whose owner or group a new file could not take (saving as another user). The old
//   contents are kept in memory; if writing fails they are written back and the file cut to its old size.
// - A character or block device, FIFO or socket (also through a symbolic link, such as /proc/self/fd/1): written in
//   place, as a plain create would, or refused, as the caller chooses. It is opened without waiting, so a FIFO
//   nobody reads from fails at once instead of blocking; it is never read.
// - A folder is refused. A symbolic link is followed: the file it points to is written, the link stays.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

namespace file_replacement {

// What the caller wants done with a target that is a device, FIFO or socket.
enum class OtherTargets { WriteInPlace, Refuse };

enum class Problem {
  IsFolder,     // the name is a folder
  NotRegular,   // a device, FIFO or socket, refused by the caller's choice
  NotWritable,  // the existing file or device cannot be opened for writing (rights; a FIFO without a reader)
  NoNewFile,    // nothing exists to write in place and no file can be created in the folder
  WriteFailed,  // writing, flushing or closing failed (a full disk, a size limit); the old contents stay
  NotReplaced,  // the finished file could not be renamed over the old one; the old file stays
};

struct Failure {
  Problem problem;
  std::string reason;  // the system's own words for the last failed call
};

// Writes bytes as the whole content of the file at path. Nothing when it worked.
std::optional<Failure> WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, OtherTargets others);

}  // namespace file_replacement

}  // namespace storage
