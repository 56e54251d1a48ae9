// An instrument that records the kHz of each frame and answers with scripted levels or time-outs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sweep/measuring_instrument.h"
#include "sweep/numeric_rules.h"

namespace test_support {

class FakeInstrument : public sweep::MeasuringInstrument {
 public:
  void SendFrequency(double megahertz) override {
    sent.push_back(megahertz);
    sentKhz.push_back(sweep::numeric_rules::KhzValue(megahertz));
  }
  bool AwaitReply() override {
    if (onRead) onRead(static_cast<int>(sent.size()) - 1);
    return !timeOutEveryRead;
  }
  double ReadReplyLevel() override {
    if (levels.empty()) return 0;
    const double level = levels.front();
    levels.pop_front();
    return level;
  }
  bool Connected() const override { return connected; }
  int ReadTimeoutMs() const override { return connected ? readTimeoutMs : 0; }
  std::string LineName() const override { return "/dev/ttyUSB0"; }

  std::vector<double> sent;
  std::vector<std::int32_t> sentKhz;
  std::deque<double> levels;
  bool timeOutEveryRead = false;
  bool connected = true;
  int readTimeoutMs = 10000;
  std::function<void(int)> onRead;  // called with the point index while each reply is awaited
};

}  // namespace test_support
