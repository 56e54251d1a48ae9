// posix_openpt with grantpt, unlockpt and ptsname_r, and termios raw mode.
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pty {

// O_NOCTTY keeps the master from becoming this process's controlling terminal, and O_CLOEXEC keeps
// children from inheriting it. grantpt and unlockpt must succeed before the slave path can be
// opened.
PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
  char name[128];
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    close(master_);
    throw std::system_error(error, std::generic_category(), "pseudo-terminal set-up");
  }
  devicePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) close(slave_);
  close(master_);
}

void PseudoTerminal::HoldSlaveRaw(unsigned baud) {
  // The slave is opened only on the first call; later calls reapply raw mode to the same
  // descriptor.
  if (slave_ < 0) slave_ = open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (slave_ < 0 || tcgetattr(slave_, &settings) != 0)
    throw std::system_error(errno, std::generic_category(), devicePath_);
  cfmakeraw(&settings);
  // A baud of 0 keeps whatever speed tcgetattr reported.
  if (baud != 0) cfsetspeed(&settings, baud);
  tcsetattr(slave_, TCSANOW, &settings);
}

// The current flags are read and kept, with only O_NONBLOCK added.
void PseudoTerminal::MakeMasterNonBlocking() { fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK); }

bool MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace pty
