// A FIFO whose reader has stopped taking data, for the tests of writes that must not wait for ever.
#pragma once

#include <string>

namespace test_support {

// Makes a FIFO at path and opens its reader's end, which is never read, so a writer opens it at once; then fills the
// pipe from a descriptor of its own, so the next write to it waits. Throws std::runtime_error when it cannot.
class StalledFifo {
 public:
  explicit StalledFifo(std::string path);
  ~StalledFifo();
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;

  const std::string& Path() const { return path_; }
  // Closes the reader's end, as a reader that goes away does: a write then fails with EPIPE.
  void CloseReader();

 private:
  std::string path_;
  int reader_ = -1;
  int filler_ = -1;
};

}  // namespace test_support
