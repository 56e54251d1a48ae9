// quenrik-sim as a child process for a test or benchmark: started on a fresh pseudo-terminal with a private folder
// for its frame log and link, always ended with its owner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace test_support {

struct SimulatorSetup {
  bool frameLog = true;  // --log into the private folder (benchmarks leave it off: it writes a line a frame)
  bool link = false;     // --link: a symlink in the private folder that names the current device
};

class SimulatorProcess {
 public:
  // Starts the simulator with `options` and waits for the device path it prints. Throws std::runtime_error when
  // it does not come up.
  explicit SimulatorProcess(const std::vector<std::string>& options, SimulatorSetup setup = {});
  // Ends it with SIGTERM (SIGKILL when it has not gone within three seconds).
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& DevicePath() const { return devicePath_; }
  const std::string& LinkPath() const { return linkPath_; }
  // The next device path it prints (after a hang-up); empty when none comes within `timeoutMs`.
  std::string NextDevicePath(int timeoutMs);
  // The frames it has logged so far, one nine-character text each.
  std::vector<std::string> LoggedFrames() const;
  // Sends `signal` and waits for the exit; the exit code, or -1 when it did not exit normally in time.
  int StopWith(int signal);

 private:
  TempFolder folder_;
  std::string logPath_;
  std::string linkPath_;
  std::string devicePath_;
  std::unique_ptr<ChildProcess> process_;
  std::size_t linesRead_ = 0;
  bool stopped_ = false;
};

}  // namespace test_support
