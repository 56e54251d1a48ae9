// Running as a user whom permission bits and a file-size limit bind, and on a file system without files that have no
// name: for the tests of write-protected files and folders, of a full disk and of the save's fallback.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// As root, gives up for this process and for any program it starts the rights to pass over permission bits
// (read, write and search rights and the owner check), keeping the user id, so pseudo-terminals and files root
// made stay usable; anyone else is bound by the bits already. False when the rights could not be given up.
bool DropRootRights();

// As root, becomes the unprivileged user "nobody" (its group, no supplementary groups) for this process and any
// program it starts: for a test that needs a user other than the owner of root's files and devices. Anyone else stays
// who they are. False when refused.
bool BecomeNobody();

// For a program started as "nobody": a copy of `program` in `folder` that any user may run (the folder is opened to
// all), since the build folder may lie where only its owner may enter (root's home, a private temporary folder).
// Nothing when a folder above `folder` is closed to other users too; the test then skips, saying why.
std::optional<std::string> CopyForAnyUser(const std::string& program, const std::filesystem::path& folder);

// Limits the size of any file this process or a program it starts writes to `bytes`; a write past it fails (the
// signal that would otherwise end the process is ignored, and that survives exec). False when refused.
bool LimitFileSize(std::uint64_t bytes);

// Makes the system refuse a file without a name (open with O_TMPFILE fails with EOPNOTSUPP, openat2 is missing) for
// this process and any program it starts, as a file system without such files does; it cannot be undone. False when
// refused.
bool RefuseNamelessFiles();

// Runs `body` in a forked child and gives its exit status, or -1 when it did not exit normally. The child reports
// through its status only, so `body` returns a code of its own; `prepare` runs first (DropRootRights,
// a LimitFileSize) and its failure ends the child with 120.
int RunInChild(const std::function<int()>& body, const std::function<bool()>& prepare = {});

// RunInChild with DropRootRights first, so that permission bits bind even when the tests run as root.
int RunAsOrdinaryUser(const std::function<int()>& body);

// As root, makes this whole process the user "nobody" (real and effective ids, so that access() and open() both
// meet the permission bits) for as long as it lives, then takes root's rights back: for a test that must meet
// permission bits inside its own process, such as a window opening a device. Anyone else is bound by the bits
// already, and nothing changes.
class WithoutRootRights {
 public:
  explicit WithoutRootRights(bool wanted = true);
  ~WithoutRootRights();
  WithoutRootRights(const WithoutRootRights&) = delete;
  WithoutRootRights& operator=(const WithoutRootRights&) = delete;

  // False when root's rights could not be given up.
  bool Active() const { return active_; }

 private:
  std::vector<gid_t> groups_;
  bool tried_ = false;
  bool active_ = false;
};

}  // namespace test_support
