// Starting, reading and ending the simulator child process.
#include "simulator_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace test_support {

namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options, SimulatorSetup setup) {
  std::vector<std::string> arguments = options;
  if (setup.frameLog) {
    logPath_ = folder_.File("frames.log");
    arguments.insert(arguments.end(), {"--log", logPath_});
  }
  if (setup.link) {
    linkPath_ = folder_.File("port");
    arguments.insert(arguments.end(), {"--link", linkPath_});
  }
  ChildProcess::Options childOptions;
  // A test that dies must not leave a simulator behind.
  const pid_t parent = getpid();
  childOptions.inChild = [parent] { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent; };
  process_ = std::make_unique<ChildProcess>(QUENRIK_SIM, arguments, childOptions);
  devicePath_ = NextDevicePath(kStartTimeoutMs);
  if (devicePath_.empty()) throw std::runtime_error("quenrik-sim printed no device path");
}

SimulatorProcess::~SimulatorProcess() {
  if (!stopped_) StopWith(SIGTERM);
}

std::string SimulatorProcess::NextDevicePath(int timeoutMs) {
  if (!process_->WaitForLines(linesRead_ + 1, std::chrono::milliseconds(timeoutMs))) return {};
  return process_->Out()[linesRead_++].text;
}

std::vector<std::string> SimulatorProcess::LoggedFrames() const {
  std::vector<std::string> frames;
  if (logPath_.empty()) return frames;
  std::ifstream log(logPath_);
  for (std::string line; std::getline(log, line);) frames.push_back(line);
  return frames;
}

int SimulatorProcess::StopWith(int signal) {
  stopped_ = true;
  process_->Signal(signal);
  return process_->WaitForExit(std::chrono::seconds(3)).value_or(-1);
}

}  // namespace test_support
