// A program under test or under measurement as a child process: its output lines with their arrival times, its
// signals and its exit; RunProgram runs one to completion.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  struct Line {
    std::string text;
    Clock::time_point at;
  };

  struct Options {
    std::map<std::string, std::string> environment{};  // added to this process's environment
    // Runs in the child just before exec (to take a limit or give up rights); false makes the child fail with
    // exit code 126.
    std::function<bool()> inChild{};
    bool discardOutput = false;  // standard output goes to /dev/null instead of being read
  };

  // Starts the program (a path, or a name looked up in PATH) with the arguments; throws std::runtime_error when it
  // cannot. A program that cannot be run ends the child with exit code 127.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const Options& options);
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::function<bool()>& inChild = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads output until standard output holds `count` lines; false when the time passes or the program ends first.
  bool WaitForLines(std::size_t count, std::chrono::milliseconds limit);
  // Waits until the program has a handler of its own for `signal` (as /proc/<pid>/status shows it); false when the
  // time passes or the program ends first.
  bool WaitUntilHandling(int signal, std::chrono::milliseconds limit);
  // Sends SIGINT, as Ctrl-C in the terminal does.
  void Interrupt() { Signal(SIGINT); }
  // Sends `signal` while the program runs.
  void Signal(int signal);
  // Waits for the exit, reading all output; the exit code, or nothing when it did not end within `limit` (it is
  // then killed) or ended by a signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

  const std::vector<Line>& Out() const { return out_; }
  const std::vector<Line>& Err() const { return err_; }
  std::vector<std::string> OutTexts() const;
  std::vector<std::string> ErrTexts() const;
  // Everything the program wrote to each stream, byte for byte.
  const std::string& OutBytes() const { return streams_[0].bytes; }
  const std::string& ErrBytes() const { return streams_[1].bytes; }
  Clock::time_point Started() const { return started_; }
  Clock::time_point Ended() const { return ended_; }
  // User and system time the program used, known once it has exited.
  double CpuSeconds() const { return cpuSeconds_; }
  // The longest time the program went without a line on either stream, from its first line to its exit.
  Clock::duration LongestSilence() const;

 private:
  struct Stream {
    int fd = -1;
    std::string partial;
    std::string bytes;
    std::vector<Line>* lines = nullptr;
  };

  // Reads what is there, waiting at most `wait`; false once both streams have closed.
  bool Pump(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  bool exited_ = false;
  std::optional<int> exitCode_;
  double cpuSeconds_ = 0;
  Stream streams_[2];
  std::vector<Line> out_;
  std::vector<Line> err_;
  Clock::time_point started_;
  Clock::time_point ended_;
};

struct ProcessResult {
  int exitCode = -1;  // -1 when killed at the time limit or ended by a signal
  std::string out;
  std::string err;
  double cpuSeconds = 0;
};

// Runs a program to its end, at most `limit` (it is then killed), and gives its output and exit code.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildProcess::Options& options, std::chrono::milliseconds limit);

// A process number that a process of this test had and no process has now: the owner of a stale lock file.
long ProcessNumberOfNoProcess();

}  // namespace test_support
