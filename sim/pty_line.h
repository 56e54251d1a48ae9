// The simulator's end of the line: a raw pseudo-terminal whose slave side the program under test opens.
#pragma once

#include <string>

#include "pseudo_terminal.h"

namespace sim {

// A new pseudo-terminal, raw both ways at 38,400 baud (no echo of the frames back to the client, no line editing,
// no character translation), with a non-blocking master; throws std::system_error when the system refuses.
class PtyLine : public pty::PseudoTerminal {
 public:
  PtyLine();
};

// Makes `link` a symlink to `target`, replacing an earlier symlink in one step.
void PointLink(const std::string& link, const std::string& target);

// True when `path` does not exist or is a symlink, that is when PointLink may replace it.
bool LinkReplaceable(const std::string& path);

// Removes `link` if it still points at `target`.
void RemoveLinkIfPointingAt(const std::string& link, const std::string& target);

}  // namespace sim
