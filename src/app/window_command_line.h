// The window program's command line: --help, --version, Qt's own options and the file to load.
#pragma once

#include <optional>
#include <string>

namespace app {

// What the command line asks of the window program.
struct WindowCommandLine {
  std::optional<int> exitStatus;  // the program ends at once with this: --help, --version, or bad usage (2)
  std::string file;               // the measurement file to load once the window is up; empty for none
};

// Answers --help and --version, refuses an unknown option, a Qt option without its value and a second file, and
// takes Qt's own options (-platform, -style, -display, ...) for QApplication, which reads them itself. Runs before
// QApplication, so it works without a display.
WindowCommandLine ReadWindowCommandLine(int argc, char** argv);

}  // namespace app
