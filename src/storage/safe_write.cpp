// The safe whole-file write over POSIX calls: links followed, a file without a name named and renamed into place (a
// locked hidden one where the file system has none), writes in place, and waits bounded with poll.
#include "storage/safe_write.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace storage {

namespace fs = std::filesystem;

namespace safe_write {

namespace {

using Clock = std::chrono::steady_clock;

// A large write goes in chunks of this size, so that keepGoing is asked between them.
constexpr std::size_t kChunkSize = 256 * 1024;
// The most links the system follows in one name.
constexpr int kMaxLinks = 40;
// How often a save looks again whether another save has given up the hidden name.
constexpr std::chrono::milliseconds kLookAgain{20};

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A time as the user reads it: "10 s", "0.3 s".
std::string Seconds(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000);
  return text;
}

// The clock of one write: when it last got on, and when keepGoing is asked next.
class Waiting {
 public:
  explicit Waiting(Patience patience)
      : patience_(std::move(patience)), progress_(Clock::now()), question_(progress_ + patience_.askInterval) {}

  void Progress() { progress_ = Clock::now(); }
  bool Stalled() const { return Clock::now() >= progress_ + patience_.stallLimit; }
  Failure Stall() const { return {Problem::Stalled, "nothing taken for " + Seconds(patience_.stallLimit)}; }

  // Asks keepGoing once its interval has passed since the last question; false when the write is to end.
  bool KeepGoing() {
    if (!patience_.keepGoing) return true;
    const Clock::time_point now = Clock::now();
    if (now < question_) return true;
    question_ = now + patience_.askInterval;
    return patience_.keepGoing();
  }

  // Waits until fd takes data (for fd < 0 only the time passes), the next question is due, the stall limit has
  // passed or `longest` is over, whichever comes first.
  void Wait(int fd, std::chrono::milliseconds longest) const {
    const Clock::time_point now = Clock::now();
    Clock::time_point until = std::min(progress_ + patience_.stallLimit, now + longest);
    if (patience_.keepGoing) until = std::min(until, question_);
    const long long milliseconds = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    pollfd entry{fd, POLLOUT, 0};
    ::poll(&entry, 1, static_cast<int>(std::clamp<long long>(milliseconds, 0, INT_MAX)));
  }

  // A short wait for another save that holds the hidden name; the failure once it has held it for the stall limit.
  std::optional<Failure> AwaitOtherSave() {
    if (Stalled()) return Failure{Problem::Busy, "another save holds the hidden file"};
    Wait(-1, kLookAgain);
    if (!KeepGoing()) return Failure{Problem::Abandoned, {}};
    return std::nullopt;
  }

 private:
  Patience patience_;
  Clock::time_point progress_;
  Clock::time_point question_;
};

// SIGPIPE held back in this thread while it lives, so that a reader that goes away gives EPIPE instead of ending the
// program; one that this write raised is taken away before the signal is let through again.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool pendingBefore_ = false;
};

// Writes all bytes to a regular file (at offset with pwrite when positioned, else at the file position), a chunk at a
// time, asking keepGoing between chunks.
std::optional<Failure> WriteChunks(int fd, std::string_view bytes, off_t offset, bool positioned, Waiting& waiting) {
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kChunkSize);
    const ssize_t written = positioned ? ::pwrite(fd, bytes.data(), size, offset) : ::write(fd, bytes.data(), size);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      offset += written;
    } else if (written == 0 || errno != EINTR) {
      if (written == 0) errno = EIO;
      return Because(Problem::WriteFailed);
    }
    if (!waiting.KeepGoing()) return Failure{Problem::Abandoned, {}};
  }
  return std::nullopt;
}

// Writes all bytes to a device, FIFO or socket opened without blocking, waiting with poll while it takes nothing.
std::optional<Failure> WriteWaiting(int fd, std::string_view bytes, Waiting& waiting) {
  waiting.Progress();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kChunkSize));
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      waiting.Progress();
    } else if (written < 0 && errno == EAGAIN) {
      if (waiting.Stalled()) return waiting.Stall();
      waiting.Wait(fd, kStallLimit);
    } else if (written == 0 || errno != EINTR) {
      if (written == 0) errno = EIO;
      return Because(errno == EPIPE ? Problem::ReaderClosed : Problem::WriteFailed);
    }
    if (!waiting.KeepGoing()) return Failure{Problem::Abandoned, {}};
  }
  return std::nullopt;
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

// The name a chain of symbolic links finally stands for: each link's target in turn, a relative one taken in the
// folder of its link, until a name that is no link or does not exist. Nothing, with errno set, when the chain is
// longer than the system follows or a link cannot be read.
std::optional<fs::path> FinalName(const fs::path& path) {
  fs::path name = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
    std::error_code error;
    const fs::path target = fs::read_symlink(name, error);
    // The link's own folder as the system finds it, so that ".." in the target leaves the folder the link is in.
    fs::path folder;
    if (!error && target.is_relative())
      folder = fs::canonical(name.has_parent_path() ? name.parent_path() : ".", error);
    if (error) {
      errno = error.value();
      return std::nullopt;
    }
    name = folder / target;
  }
  errno = ELOOP;
  return std::nullopt;
}

// The hidden name of the target's replacement: short whatever the target's length, and the same for every save of
// that name (a 64-bit FNV-1a hash of the name), so that a save finds what an ended one left.
fs::path HiddenName(const fs::path& target) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : target.filename().string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  char name[40];
  std::snprintf(name, sizeof name, ".quenrik-%016" PRIx64 ".saving", hash);
  return target.parent_path() / name;
}

enum class Leftover { None, InUse, Stuck };

// Removes what a save that ended before its rename left under the hidden name: a regular file that no save holds
// locked, or anything else. One that another save holds is left alone (InUse). Stuck, with errno set, when it
// cannot be removed.
Leftover ClearLeftover(const fs::path& hidden) {
  struct stat seen {};
  if (::lstat(hidden.c_str(), &seen) != 0) return errno == ENOENT ? Leftover::None : Leftover::Stuck;
  Descriptor probe;
  if (S_ISREG(seen.st_mode)) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    probe.Reset(::open(hidden.c_str(), O_RDONLY | flags));
    if (!probe.Valid() && errno == EACCES) probe.Reset(::open(hidden.c_str(), O_WRONLY | flags));
    // One that cannot be opened to look is removed all the same: should its save still run, that save finds its
    // hidden name gone before the rename and gives up.
    if (probe.Valid()) {
      // Only a lock that another holds tells of a running save; a file system without locks tells nothing.
      if (::flock(probe.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return Leftover::InUse;
      struct stat held {};
      if (::fstat(probe.Get(), &held) != 0 || !SameFile(held, seen)) return Leftover::InUse;
    }
  }
  if (::unlink(hidden.c_str()) != 0 && errno != ENOENT) return Leftover::Stuck;
  return Leftover::None;
}

// True while the hidden name is the file open at fd.
bool HiddenIsOurs(const fs::path& hidden, int fd) {
  struct stat named {};
  struct stat open {};
  return ::lstat(hidden.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && SameFile(named, open);
}

enum class Created { Done, FolderRefuses, OwnerNotKept, NoNameless, Failed };

Created CannotCreate(std::optional<Failure>& failure) {
  const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
  failure = Because(Problem::NoNewFile);
  return refused ? Created::FolderRefuses : Created::Failed;
}

// Creates the hidden file anew and locks it, first removing one that an ended save left; waits while another save
// holds it.
Created CreateHidden(const fs::path& hidden, Waiting& waiting, Descriptor& fd, std::optional<Failure>& failure) {
  waiting.Progress();
  for (;;) {
    fd.Reset(::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.Valid()) {
      // Another save clearing leftovers may have taken it between the create and the lock (a file system without
      // locks refuses the lock, which then protects nothing).
      const bool locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
      if (locked && HiddenIsOurs(hidden, fd.Get())) return Created::Done;
      fd.Close();
    } else if (errno != EEXIST) {
      return CannotCreate(failure);
    } else {
      const Leftover leftover = ClearLeftover(hidden);
      if (leftover == Leftover::Stuck) return CannotCreate(failure);
      if (leftover == Leftover::None) continue;
    }
    failure = waiting.AwaitOtherSave();
    if (failure) return Created::Failed;
  }
}

// Gives the finished file without a name the hidden name: through /proc/self/fd, or without /proc by its descriptor
// (which needs root's rights); NoNameless when neither can. Removes a leftover under the name first and waits while
// another save holds it.
Created NameHidden(int fd, const fs::path& hidden, Waiting& waiting, std::optional<Failure>& failure) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  waiting.Progress();
  for (;;) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) return Created::Done;
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, hidden.c_str(), AT_EMPTY_PATH) == 0) return Created::Done;
    if (errno != EEXIST) return Created::NoNameless;
    const Leftover leftover = ClearLeftover(hidden);
    if (leftover == Leftover::Stuck) {
      failure = Because(Problem::NotReplaced);
      return Created::Failed;
    }
    if (leftover == Leftover::InUse) failure = waiting.AwaitOtherSave();
    if (failure) return Created::Failed;
  }
}

// The replacement beside the target: the old file's owner, group and permission bits when there is one, the bytes,
// flushed to the disk, then the hidden name and the rename over the target. Made without a name when `nameless`
// (NoNameless when the file system cannot), else under the hidden name from the start.
Created ReplaceBeside(const fs::path& target, const struct stat* old, std::string_view bytes, bool nameless,
                      Waiting& waiting, std::optional<Failure>& failure) {
  const fs::path hidden = HiddenName(target);
  Descriptor fd;
  if (nameless) {
    fd.Reset(
        ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return Created::NoNameless;
    if (!fd.Valid()) return CannotCreate(failure);
    // Held from before it has a name, so that a save looking for leftovers never takes it for one.
    ::flock(fd.Get(), LOCK_EX | LOCK_NB);
  } else if (const Created created = CreateHidden(hidden, waiting, fd, failure); created != Created::Done) {
    return created;
  }
  const auto giveUp = [&](Created how, std::optional<Problem> problem) {
    if (problem) failure = Because(*problem);
    if (HiddenIsOurs(hidden, fd.Get())) ::unlink(hidden.c_str());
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
  }
  failure = WriteChunks(fd.Get(), bytes, 0, false, waiting);
  if (failure) return giveUp(Created::Failed, std::nullopt);
  if (::fsync(fd.Get()) != 0) return giveUp(Created::Failed, Problem::WriteFailed);
  // A nameless file's hidden name can be taken away by a save that could not open it to see its lock: named again.
  for (int attempt = 0;; ++attempt) {
    if (nameless) {
      const Created named = NameHidden(fd.Get(), hidden, waiting, failure);
      if (named != Created::Done) return named;
    }
    if (!HiddenIsOurs(hidden, fd.Get())) {
      if (nameless && attempt == 0) continue;
      errno = ENOENT;
      return giveUp(Created::Failed, Problem::NotReplaced);
    }
    if (::rename(hidden.c_str(), target.c_str()) == 0) break;
    return giveUp(Created::Failed, Problem::NotReplaced);
  }
  // The bytes are on the disk already; a close error cannot undo the rename.
  fd.Close();
  return Created::Done;
}

// Replaces beside the target, without a name where the file system allows it.
Created Replace(const fs::path& target, const struct stat* old, std::string_view bytes, Waiting& waiting,
                std::optional<Failure>& failure) {
  const Created created = ReplaceBeside(target, old, bytes, true, waiting, failure);
  if (created != Created::NoNameless) return created;
  return ReplaceBeside(target, old, bytes, false, waiting, failure);
}

// A regular file written through its open descriptor; on failure the old contents (when they could be read) are put
// back and the file cut to its old length.
std::optional<Failure> WriteInPlace(int fd, std::string_view bytes, Waiting& waiting) {
  const std::optional<std::string> old = ReadAll(fd);
  std::optional<Failure> failure = WriteChunks(fd, bytes, 0, true, waiting);
  if (!failure && (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0))
    failure = Because(Problem::WriteFailed);
  if (!failure) return std::nullopt;
  Waiting restoring(Patience{});
  if (old && !WriteChunks(fd, *old, 0, true, restoring)) {
    if (::ftruncate(fd, static_cast<off_t>(old->size())) == 0) ::fsync(fd);
  }
  return failure;
}

// Device, FIFO or socket: opened and written without blocking (a FIFO without a reader fails at once).
std::optional<Failure> WriteOther(const fs::path& path, std::string_view bytes, Waiting& waiting) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return Because(Problem::NotWritable);
  const PipeSignalHeld held;
  std::optional<Failure> failure = WriteWaiting(fd.Get(), bytes, waiting);
  // A terminal that stopped taking data would hold the close until its driver gives up: what is left is dropped.
  if (failure && ::isatty(fd.Get()) == 1) ::tcflush(fd.Get(), TCOFLUSH);
  if (!fd.Close() && !failure) failure = Because(Problem::WriteFailed);
  return failure;
}

}  // namespace

std::optional<Failure> WriteWholeFile(const fs::path& path, std::string_view bytes, OtherTargets others,
                                      const Patience& patience) {
  Waiting waiting(patience);
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  // A name longer than the system allows can be created nowhere.
  if (!exists && errno != ENOENT)
    return Because(errno == ENOTDIR || errno == ENAMETOOLONG ? Problem::NoNewFile : Problem::NotWritable);
  if (exists && S_ISDIR(status.st_mode)) return Failure{Problem::IsFolder, std::strerror(EISDIR)};
  if (exists && !S_ISREG(status.st_mode)) {
    if (others == OtherTargets::Refuse) return Failure{Problem::NotRegular, "not a regular file"};
    return WriteOther(path, bytes, waiting);
  }
  const std::optional<fs::path> target = FinalName(path);
  if (!target) return Because(Problem::NotWritable);
  ClearLeftover(HiddenName(*target));
  std::optional<Failure> failure;
  if (!exists) {
    struct stat folder {};
    if (*target != path && ::stat(target->parent_path().c_str(), &folder) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return Failure{Problem::LinkFolderMissing, std::strerror(errno), *target};
    Replace(*target, nullptr, bytes, waiting, failure);
    return failure;
  }
  // Where the chain of links does not end at the file the name opens (a link into /proc to a removed file), that file
  // is written in place through the name.
  struct stat behind {};
  const bool linked = ::stat(target->c_str(), &behind) == 0 && SameFile(behind, status);
  const fs::path& file = linked ? *target : path;
  // A file that may not be written is not replaced behind the user's back, even where its folder would allow it.
  int opened = ::open(file.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (opened < 0 && errno == EACCES) opened = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return Because(Problem::NotWritable);
  const Descriptor fd(opened);
  if (status.st_nlink > 1 || !linked) return WriteInPlace(fd.Get(), bytes, waiting);
  switch (Replace(*target, &status, bytes, waiting, failure)) {
    case Created::Done: return std::nullopt;
    case Created::FolderRefuses:
    case Created::OwnerNotKept: return WriteInPlace(fd.Get(), bytes, waiting);
    case Created::NoNameless:
    case Created::Failed: break;
  }
  return failure;
}

fs::path PathFromText(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::optional<std::string> SaveFile(const std::string& path, std::string_view bytes, const Patience& patience) {
  const std::optional<Failure> failure = WriteWholeFile(PathFromText(path), bytes, OtherTargets::WriteInPlace,
                                                        patience);
  if (!failure) return std::nullopt;
  const auto message = [&path](const std::string& why) { return "Can't save '" + path + "': " + why; };
  switch (failure->problem) {
    case Problem::IsFolder: return message("it is a folder");
    case Problem::NotRegular:
    case Problem::NotWritable: return message("the existing file can't be written");
    case Problem::NoNewFile: return message("no file can be created in its folder");
    case Problem::LinkFolderMissing:
      return message("it links to '" + failure->linkedFile.string() + "' but the folder '" +
                     failure->linkedFile.parent_path().string() + "' does not exist");
    case Problem::WriteFailed: return message("writing the file failed (is the disk full?)");
    case Problem::NotReplaced: return message("the file can't be replaced (" + failure->reason + ")");
    case Problem::Stalled: return message("the reader stopped taking data (" + failure->reason + ")");
    case Problem::ReaderClosed: return message("the reader closed it before taking all of the data");
    case Problem::Abandoned: return message("the save was stopped before it was finished");
    case Problem::Busy: return message("another save of this file has not finished");
  }
  return message(failure->reason);
}

}  // namespace safe_write

}  // namespace storage
