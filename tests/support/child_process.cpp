// fork/exec with two pipes, a poll loop that stamps every line, and signals to the child.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace test_support {

namespace {

// This process's environment with `extra` added or replacing variables of the same name.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    if (!extra.contains(name)) variables.push_back(entry);
  }
  for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
  return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

double UsedSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, const std::function<bool()>& inChild)
    : ChildProcess(program, arguments, Options{environment, inChild, false}) {}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
  // Everything the child needs is made before the fork: the child of a threaded process must not allocate.
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> variables = EnvironmentWith(options.environment);
  std::vector<char*> argv = Pointers(argumentTexts);
  std::vector<char*> envp = Pointers(variables);
  int out[2], err[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  if (pipe(err) != 0) throw std::runtime_error("pipe failed");
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (options.discardOutput) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    if (options.inChild && !options.inChild()) _exit(126);
    execvpe(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  streams_[0] = {out[0], "", "", &out_};
  streams_[1] = {err[0], "", "", &err_};
}

ChildProcess::~ChildProcess() {
  for (Stream& stream : streams_)
    if (stream.fd >= 0) close(stream.fd);
  if (!exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::Pump(std::chrono::milliseconds wait) {
  pollfd fds[2];
  for (int i = 0; i < 2; ++i) fds[i] = {streams_[i].fd, POLLIN, 0};
  if (streams_[0].fd < 0 && streams_[1].fd < 0) return false;
  if (poll(fds, 2, static_cast<int>(wait.count())) <= 0) return true;
  const Clock::time_point now = Clock::now();
  for (int i = 0; i < 2; ++i) {
    Stream& stream = streams_[i];
    if (stream.fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t got = read(stream.fd, buffer, sizeof buffer);
    if (got <= 0) {
      close(stream.fd);
      stream.fd = -1;
      if (!stream.partial.empty()) stream.lines->push_back({stream.partial, now});
      continue;
    }
    stream.bytes.append(buffer, static_cast<std::size_t>(got));
    stream.partial.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = stream.partial.find('\n')) != std::string::npos;) {
      stream.lines->push_back({stream.partial.substr(0, end), now});
      stream.partial.erase(0, end + 1);
    }
  }
  return true;
}

bool ChildProcess::WaitForLines(std::size_t count, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (out_.size() < count && Clock::now() < deadline) {
    if (!Pump(std::chrono::milliseconds(20))) return false;
  }
  return out_.size() >= count;
}

bool ChildProcess::WaitUntilHandling(int signal, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  const std::string status = "/proc/" + std::to_string(pid_) + "/status";
  while (Clock::now() < deadline) {
    std::ifstream lines(status);
    for (std::string line; std::getline(lines, line);) {
      // SigCgt: the caught signals as a hexadecimal mask, signal n at bit n - 1.
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0)
        return true;
    }
    if (!Pump(std::chrono::milliseconds(20))) return false;
  }
  return false;
}

void ChildProcess::Signal(int signal) {
  if (!exited_) kill(pid_, signal);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!exited_) {
    Pump(std::chrono::milliseconds(10));
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      ended_ = Clock::now();
      exited_ = true;
      cpuSeconds_ = UsedSeconds(usage);
      if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    } else if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = Clock::now();
      exited_ = true;
      return std::nullopt;
    }
  }
  // The pipes close with the program; whatever it wrote last is still to be read.
  const Clock::time_point drained = Clock::now() + std::chrono::seconds(2);
  while (Pump(std::chrono::milliseconds(100)) && Clock::now() < drained) {
  }
  return exitCode_;
}

std::vector<std::string> ChildProcess::OutTexts() const {
  std::vector<std::string> texts;
  for (const Line& line : out_) texts.push_back(line.text);
  return texts;
}

std::vector<std::string> ChildProcess::ErrTexts() const {
  std::vector<std::string> texts;
  for (const Line& line : err_) texts.push_back(line.text);
  return texts;
}

ChildProcess::Clock::duration ChildProcess::LongestSilence() const {
  std::vector<Clock::time_point> times;
  for (const Line& line : out_) times.push_back(line.at);
  for (const Line& line : err_) times.push_back(line.at);
  if (times.empty()) return ended_ - started_;
  std::sort(times.begin(), times.end());
  times.push_back(ended_);
  Clock::duration longest{};
  for (std::size_t i = 1; i < times.size(); ++i) longest = std::max(longest, times[i] - times[i - 1]);
  return longest;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildProcess::Options& options, std::chrono::milliseconds limit) {
  ChildProcess child(program, arguments, options);
  ProcessResult result;
  result.exitCode = child.WaitForExit(limit).value_or(-1);
  result.out = child.OutBytes();
  result.err = child.ErrBytes();
  result.cpuSeconds = child.CpuSeconds();
  return result;
}

long ProcessNumberOfNoProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid < 0) throw std::runtime_error("no child process");
  waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace test_support
