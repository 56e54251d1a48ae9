// The one safe file replacement over POSIX calls: replace beside and rename, or write in place.
#include "storage/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace storage {

namespace fs = std::filesystem;

namespace file_replacement {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // True when the close reported no error (a delayed write error shows here on some file systems).
  bool Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

Failure Because(Problem problem) { return {problem, std::strerror(errno)}; }

bool WriteAll(int fd, std::string_view bytes, off_t offset, bool positioned) {
  while (!bytes.empty()) {
    const ssize_t written = positioned ? ::pwrite(fd, bytes.data(), bytes.size(), offset)
                                       : ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

std::optional<std::string> ReadAll(int fd) {
  std::string content;
  char chunk[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return content;
    content.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
}

// The file a symbolic link points to, so that a linked file stays linked; the name itself for anything else
// (a dangling link is replaced by a file).
fs::path FileBehind(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  fs::path target = fs::canonical(path, error);
  return error ? path : target;
}

// Device, FIFO or socket: opened without waiting (a FIFO without a reader fails at once), then written blocking.
std::optional<Failure> WriteOther(const fs::path& path, std::string_view bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return Because(Problem::NotWritable);
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Because(Problem::WriteFailed);
  if (!WriteAll(fd.Get(), bytes, 0, false)) return Because(Problem::WriteFailed);
  if (!fd.Close()) return Because(Problem::WriteFailed);
  return std::nullopt;
}

// A regular file written through its open descriptor; on failure the old contents (when they could be read) are put
// back and the file cut to its old length.
std::optional<Failure> WriteInPlace(int fd, std::string_view bytes) {
  const std::optional<std::string> old = ReadAll(fd);
  if (WriteAll(fd, bytes, 0, true) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0)
    return std::nullopt;
  const Failure failure = Because(Problem::WriteFailed);
  if (old && WriteAll(fd, *old, 0, true)) {
    if (::ftruncate(fd, static_cast<off_t>(old->size())) == 0) ::fsync(fd);
  }
  return failure;
}

enum class Created { Done, FolderRefuses, OwnerNotKept, Failed };

// The hidden file beside the target, with the old file's owner, group and mode when there is one, renamed over it.
Created ReplaceBeside(const fs::path& target, const struct stat* old, std::string_view bytes,
                      std::optional<Failure>& failure) {
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX.saving")).string();
  if (target.parent_path().empty()) name = "." + target.filename().string() + ".XXXXXX.saving";
  Descriptor fd(::mkostemps(name.data(), 7, O_CLOEXEC));
  if (!fd.Valid()) {
    failure = Because(Problem::NoNewFile);
    return errno == EACCES || errno == EPERM || errno == EROFS ? Created::FolderRefuses : Created::Failed;
  }
  const auto giveUp = [&name, &failure](Created how, std::optional<Problem> problem) {
    if (problem) failure = Because(*problem);
    ::unlink(name.c_str());
    return how;
  };
  if (old != nullptr) {
    struct stat fresh {};
    if (::fstat(fd.Get(), &fresh) != 0) return giveUp(Created::Failed, Problem::WriteFailed);
    if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid) &&
        ::fchown(fd.Get(), old->st_uid, old->st_gid) != 0)
      return giveUp(Created::OwnerNotKept, std::nullopt);
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(fd.Get(), old->st_mode & 07777) != 0) return giveUp(Created::Failed, Problem::WriteFailed);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.Get(), 0666 & ~mask) != 0) return giveUp(Created::Failed, Problem::WriteFailed);
  }
  if (!WriteAll(fd.Get(), bytes, 0, false) || ::fsync(fd.Get()) != 0 || !fd.Close())
    return giveUp(Created::Failed, Problem::WriteFailed);
  if (::rename(name.c_str(), target.c_str()) != 0) return giveUp(Created::Failed, Problem::NotReplaced);
  return Created::Done;
}

}  // namespace

std::optional<Failure> WriteWholeFile(const fs::path& path, std::string_view bytes, OtherTargets others) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return Because(errno == ENOTDIR ? Problem::NoNewFile : Problem::NotWritable);
    std::optional<Failure> failure;
    ReplaceBeside(FileBehind(path), nullptr, bytes, failure);
    return failure;
  }
  if (S_ISDIR(status.st_mode)) return Failure{Problem::IsFolder, std::strerror(EISDIR)};
  if (!S_ISREG(status.st_mode)) {
    if (others == OtherTargets::Refuse) return Failure{Problem::NotRegular, "not a regular file"};
    return WriteOther(path, bytes);
  }
  const fs::path target = FileBehind(path);
  // A file that may not be written is not replaced behind the user's back, even where its folder would allow it.
  int opened = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (opened < 0 && errno == EACCES) opened = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return Because(Problem::NotWritable);
  const Descriptor fd(opened);
  if (status.st_nlink > 1) return WriteInPlace(fd.Get(), bytes);
  std::optional<Failure> failure;
  switch (ReplaceBeside(target, &status, bytes, failure)) {
    case Created::Done: return std::nullopt;
    case Created::FolderRefuses:
    case Created::OwnerNotKept: return WriteInPlace(fd.Get(), bytes);
    case Created::Failed: break;
  }
  return failure;
}

}  // namespace file_replacement

}  // namespace storage
