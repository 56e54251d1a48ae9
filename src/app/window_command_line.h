// The window program's command line: --help and --version, nothing else.
#pragma once

#include <optional>

namespace app {

// Answers --help and --version, or refuses anything else given; nothing when the window is to start, else the exit
// status. Runs before QApplication, so it works without a display.
std::optional<int> AnswerWindowCommandLine(int argc, char** argv);

}  // namespace app
