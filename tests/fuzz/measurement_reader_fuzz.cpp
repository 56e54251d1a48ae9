// Fuzzes the measurement-file reader with arbitrary bytes: no read past the input or a table, the reader agrees with
// a reader written here from the file layout with C's sscanf(" %11lld %11lld ") for the records, and the writer and
// the reader agree on every slot the reader gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "storage/measurement_format.h"

using namespace storage::measurement_format;

namespace {

// What the layout says a file holds.
struct ModelRead {
  ReadProblem problem = ReadProblem::None;
  std::int32_t count = 0;
  std::vector<MeasuredPoint> points;
};

bool FitsInt32(long long value) { return value >= INT32_MIN && value <= INT32_MAX; }

// One record through sscanf; a number beyond 32 bits does not parse, and then neither does the field after it.
int ScanRecordModel(const std::array<char, kRecordSize + 1>& record, MeasuredPoint& slot) {
  long long khz = 0, level = 0;
  const int converted = std::sscanf(record.data(), " %11lld %11lld ", &khz, &level);
  if (converted < 1 || !FitsInt32(khz)) return 0;
  slot.khz = static_cast<std::int32_t>(khz);
  if (converted < 2 || !FitsInt32(level)) return 1;
  slot.level = static_cast<std::int32_t>(level);
  return 2;
}

ModelRead ReadFromLayout(std::span<const std::uint8_t> file) {
  ModelRead read;
  // 32-byte header, two 32-byte field descriptors, the 0x0D terminator: 97 bytes before the records.
  if (file.size() < 97) {
    read.problem = ReadProblem::TooShort;
    return read;
  }
  // Bytes 4 to 7: the count's hexadecimal digits, least significant first, each a signed byte.
  read.count = static_cast<std::int8_t>(file[4]) + 16 * static_cast<std::int8_t>(file[5]) +
               256 * static_cast<std::int8_t>(file[6]) + 4096 * static_cast<std::int8_t>(file[7]);
  if (read.count < 1) {
    read.problem = ReadProblem::CountBelowOne;
    return read;
  }
  if (read.count > 20001) {
    read.problem = ReadProblem::CountTooLarge;
    return read;
  }
  // Slot i reads record i while there is a whole one; past them the record buffer keeps the last one.
  std::array<char, kRecordSize + 1> record{};  // a NUL after the 25 bytes ends the text
  MeasuredPoint slot;
  for (std::int32_t i = 0; i < read.count; ++i) {
    const std::size_t start = 97 + 25 * static_cast<std::size_t>(i);
    if (start + 25 <= file.size()) std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(start), 25, record.begin());
    if (ScanRecordModel(record, slot) < 2 && i == 0) {
      if (read.count > 1) read.problem = ReadProblem::NoFirstPoint;
      return read;
    }
    read.points.push_back(slot);
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader sees a copy of exactly `size` bytes, so AddressSanitizer catches a read past the end.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const MeasurementSlots slots = ReadMeasurement(std::span<const std::uint8_t>(bytes));

  const ModelRead model = ReadFromLayout(bytes);
  FUZZ_REQUIRE(slots.problem == model.problem);
  if (model.problem == ReadProblem::None || model.problem == ReadProblem::NoFirstPoint) {
    FUZZ_REQUIRE(slots.recordCount == model.count);
  }
  if (slots.problem != ReadProblem::None) {
    FUZZ_REQUIRE(slots.points.empty());
    return 0;
  }
  FUZZ_REQUIRE(slots.points == model.points);
  FUZZ_REQUIRE(slots.recordCount >= 1 && slots.recordCount <= kSlotCapacity);
  const auto count = static_cast<std::size_t>(slots.recordCount);
  // One point per slot; only a single slot with nothing readable gives none.
  FUZZ_REQUIRE(slots.points.size() == count || (count == 1 && slots.points.empty()));
  if (count < 2) return 0;

  // A file written from the first C - 1 slots reads back as those slots, with the last one repeated.
  const std::span<const MeasuredPoint> written(slots.points.data(), count - 1);
  const Bytes file = WriteMeasurement(written);
  FUZZ_REQUIRE(file.size() == kHeaderSize + kRecordSize * written.size());
  const MeasurementSlots again = ReadMeasurement(file);
  FUZZ_REQUIRE(again.problem == ReadProblem::None);
  FUZZ_REQUIRE(again.recordCount == slots.recordCount);
  FUZZ_REQUIRE(again.points.size() == count);
  for (std::size_t i = 0; i + 1 < count; ++i) FUZZ_REQUIRE(again.points[i] == slots.points[i]);
  FUZZ_REQUIRE(again.points[count - 1] == slots.points[count - 2]);
  return 0;
}
