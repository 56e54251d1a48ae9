// The simulator's raw line and the symlink that names it.
#include "pty_line.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sim {

namespace {

[[noreturn]] void ThrowSystemError(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PtyLine::PtyLine() {
  HoldSlaveRaw(B38400);
  MakeMasterNonBlocking();
}

void PointLink(const std::string& link, const std::string& target) {
  const std::string temporary = link + ".new";
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) ThrowSystemError(temporary.c_str());
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), link);
  }
}

bool LinkReplaceable(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISLNK(info.st_mode);
}

void RemoveLinkIfPointingAt(const std::string& link, const std::string& target) {
  char pointee[4096];
  const ssize_t length = readlink(link.c_str(), pointee, sizeof pointee);
  if (length >= 0 && std::string(pointee, static_cast<std::size_t>(length)) == target) unlink(link.c_str());
}

}  // namespace sim
