// The window program's whole run, from its command line to the end of the event loop.
#pragma once

#include <functional>

namespace app {

// Hooks for a caller that watches the start-up (the start-up benchmark); the program itself sets none.
struct RunOptions {
  std::function<void()> applicationReady;  // the QApplication exists
  std::function<void()> windowBuilt;       // the main window is built, not yet shown
};

// Answers --help and --version, else builds the application and the main window, shows it maximised and runs the
// event loop; gives the exit status. A window that cannot be built is reported in a box and gives 1.
int RunQuenrik(int argc, char** argv, const RunOptions& options = {});

}  // namespace app
