// mkfifo, the idle reader's end and the writes that fill the pipe.
#include "stalled_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace test_support {

StalledFifo::StalledFifo(std::string path) : path_(std::move(path)) {
  if (mkfifo(path_.c_str(), 0666) != 0) throw std::runtime_error("no FIFO at " + path_);
  reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  filler_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader_ < 0 || filler_ < 0) throw std::runtime_error("cannot open the FIFO " + path_);
  const char block[4096] = {};
  while (write(filler_, block, sizeof block) > 0) {
  }
  if (errno != EAGAIN) throw std::runtime_error("cannot fill the FIFO " + path_);
}

StalledFifo::~StalledFifo() {
  CloseReader();
  if (filler_ >= 0) close(filler_);
}

void StalledFifo::CloseReader() {
  if (reader_ >= 0) close(reader_);
  reader_ = -1;
}

}  // namespace test_support
