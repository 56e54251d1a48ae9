// Fuzzes the level-reply search and decoding of the instrument link with arbitrary incoming bytes and time-outs:
// every read ends, shows at most one "Time out", asks the port for one or five bytes, and gives the level of the
// value C's sscanf("%4x") reads from the receive buffer the port's bytes left behind.
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fake_serial_port.h"
#include "fake_sweep_view.h"
#include "fuzz_check.h"
#include "instrument/instrument_link.h"
#include "sweep/numeric_rules.h"
#include "sweep/sweep_run.h"

using namespace test_support;

namespace {

// Long enough that a search over the fake port's bytes, which come at once, never reaches it.
constexpr int kTimeoutMs = 1000;
// 0xFF 0xFF is the byte 0xFF; 0xFF before any other byte is a read time-out before it.
constexpr std::uint8_t kEscape = 0xFF;

// The fake port, keeping the bytes each read delivered.
class RecordingPort : public FakeSerialPort {
 public:
  std::size_t Read(std::uint8_t* buffer, std::size_t size, int timeoutMs) override {
    const std::size_t count = FakeSerialPort::Read(buffer, size, timeoutMs);
    delivered.emplace_back(buffer, buffer + count);
    return count;
  }
  std::vector<std::vector<std::uint8_t>> delivered;
};

// The receive buffer as the reply rule describes it: byte 0 cleared before every read, each read writing from
// byte 0 on and leaving the rest as it was, bytes 0 to 3 losing bit 7 after the five-byte read, byte 5 always 0.
class ModelBuffer {
 public:
  void Read(const std::vector<std::uint8_t>& bytes) {
    bytes_[0] = 0;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  }
  void ReadNothing() { bytes_[0] = 0; }
  // The value after the five-byte read: sscanf("%4x") over the buffer as a C string. The link takes no sign and no
  // "0x" prefix (a documented choice), so the text handed to sscanf ends at the first byte after the leading white
  // space that is not a hexadecimal digit.
  unsigned Value() {
    for (std::size_t i = 0; i < 4; ++i) bytes_[i] &= 0x7F;
    char text[7] = {};
    std::memcpy(text, bytes_.data(), 6);
    std::size_t i = 0;
    while (i < 6 && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (i < 6 && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
    text[i] = 0;
    unsigned value = 0;
    if (std::sscanf(text, "%4x", &value) != 1) value = 0;  // no digit: the documented 0
    return value;
  }

 private:
  std::array<std::uint8_t, 6> bytes_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sweep::RangeSettings range;
  FakeSweepView view{range};
  sweep::SweepState state;
  RecordingPort port;
  // The first byte chooses whether the port opens, so the link without connection is searched too.
  port.openSucceeds = size == 0 || data[0] % 8 != 0;
  instrument::InstrumentLink link(port, kTimeoutMs);
  link.SetPortName("/dev/fuzz");
  link.OpenSerialPort();

  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] != kEscape) {
      port.incoming.push_back(data[i]);
    } else if (i + 1 < size && data[i + 1] == kEscape) {
      port.incoming.push_back(kEscape);
      ++i;
    } else {
      port.incoming.push_back(FakeSerialPort::kGap);
    }
  }

  ModelBuffer model;
  const double lowest = sweep::numeric_rules::LevelFromValue(0);
  const double highest = sweep::numeric_rules::LevelFromValue(0xFFFF);
  // Every read takes at least one queued entry unless the queue is empty, when it times out: a bound on the calls.
  const std::size_t maxCalls = port.incoming.size() + 1;
  for (std::size_t call = 0; call < maxCalls; ++call) {
    const std::size_t messagesBefore = view.messages.size();
    const std::size_t readsBefore = port.reads.size();
    const std::size_t queuedBefore = port.incoming.size();
    const std::size_t deliveredBefore = port.delivered.size();
    const double level = sweep::ReadLevel(link, state, view);

    FUZZ_REQUIRE(std::isfinite(level) && level >= lowest && level <= highest);
    // Without connection no read takes place: byte 0 is only cleared.
    for (std::size_t r = deliveredBefore; r < port.delivered.size(); ++r) model.Read(port.delivered[r]);
    if (port.delivered.size() == deliveredBefore) model.ReadNothing();
    FUZZ_REQUIRE(level == sweep::numeric_rules::LevelFromValue(model.Value()));
    FUZZ_REQUIRE(view.messages.size() == messagesBefore + (state.TimedOut ? 1 : 0));
    const std::pair<std::string, std::string> timeOut{"Time out", "ERROR"};
    if (state.TimedOut) FUZZ_REQUIRE(view.messages.back() == timeOut);
    if (port.open) {
      FUZZ_REQUIRE(port.reads.size() >= readsBefore + 2);
      // The search reads share one time-out; the five-byte read has a whole one.
      for (std::size_t r = readsBefore; r < port.reads.size(); ++r) {
        const bool last = r + 1 == port.reads.size();
        FUZZ_REQUIRE(port.reads[r].timeoutMs >= 0 && port.reads[r].timeoutMs <= kTimeoutMs);
        if (last) FUZZ_REQUIRE(port.reads[r].timeoutMs == kTimeoutMs);
        FUZZ_REQUIRE(port.reads[r].size == (last ? 5u : 1u));
      }
    } else {
      FUZZ_REQUIRE(state.TimedOut && port.reads.size() == readsBefore);
    }
    if (queuedBefore == 0 || !port.open) break;
    FUZZ_REQUIRE(port.incoming.size() < queuedBefore);
  }
  FUZZ_REQUIRE(port.incoming.empty() || !port.open);
  return 0;
}
