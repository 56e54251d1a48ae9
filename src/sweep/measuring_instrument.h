// The interface the sweep run measures through: one frame out and one level reply in per point.
#pragma once

#include <string>

namespace sweep {

class MeasuringInstrument {
 public:
  virtual ~MeasuringInstrument() = default;
  virtual void SendFrequency(double megahertz) = 0;
  // Searches for the level reply's start for at most the read time-out in all: false when none came (a time-out).
  virtual bool AwaitReply() = 0;
  // Reads the reply's digits, also after a time-out, and gives the level in dB.
  virtual double ReadReplyLevel() = 0;
  // False when the last attempt to open the port failed: every read then times out at once.
  virtual bool Connected() const = 0;
  // How long AwaitReply waits for a reply before it gives up, in milliseconds: the read time-out, or 0 without a
  // connection, where it gives up at once.
  virtual int ReadTimeoutMs() const = 0;
  // The port as the user knows it, for messages about the line.
  virtual std::string LineName() const = 0;
};

}  // namespace sweep
