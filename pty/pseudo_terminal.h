// A fresh pseudo-terminal (its master end and the device path of its slave end) and raw mode for a line.
#pragma once

#include <string>

namespace pty {

class PseudoTerminal {
 public:
  // Opens a new pseudo-terminal; throws std::system_error when the system refuses.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int MasterFd() const { return master_; }
  const std::string& DevicePath() const { return devicePath_; }

  // Opens the slave end, puts it in raw mode at `baud` (a termios speed such as B38400, 0 to leave the speed) and
  // holds it open, so the master sees no hang-up and the line stays raw while a client closes and reopens the
  // device. Throws std::system_error.
  void HoldSlaveRaw(unsigned baud = 0);
  // Reads and writes on the master end return at once instead of waiting.
  void MakeMasterNonBlocking();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string devicePath_;
};

// Raw mode on an open terminal line: no echo, no line editing, no character translation. False when it is no
// terminal.
bool MakeRaw(int fd);

}  // namespace pty
