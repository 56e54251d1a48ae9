// The numeric rules every formula over the range and sweep state follows: 64-bit-significand intermediates, truncation toward zero.
#pragma once

#include <cstdint>

#include "sweep/extended_float.h"

namespace sweep {

// Each formula carries its intermediates with a 64-bit significand (Extended, integer arithmetic, the same bits on
// every processor) and rounds to double only where a result is stored. In double precision point counts and kHz
// values differ in some cases (0.1 to 0.3 step 0.1 gives 4 points, not 3; 10.6955 MHz gives 10696 kHz, not 10695).
namespace numeric_rules {

// Truncation toward zero into a signed 32-bit integer. Values outside the range saturate at its ends and NaN gives 0,
// so every input has a defined result.
constexpr std::int32_t TruncToInt32(Extended value) { return value.TruncToInt32(); }

// A frequency in MHz as the whole kHz that crosses the wire and the measurement file: trunc(f * 1000 + 0.5).
constexpr std::int32_t KhzValue(double megahertz) {
  return TruncToInt32(Extended::FromDouble(megahertz) * Extended::FromInt(1000) + Extended::FromDouble(0.5));
}

// 0.001 held with a 64-bit significand: 0x83126E978D4FDF3B * 2^-73, the 64-bit value nearest to 1/1000.
inline constexpr Extended kOneThousandth = Extended::FromParts(false, -10, 0x83126E978D4FDF3BULL);

// The double nearest to kHz / 1000: the 64-bit-significand constant 0.001 gets this right for every |k| up to
// 200,000, where the double 0.001 misses about one value in eight.
constexpr double MegahertzFromKhz(std::int32_t khz) { return (Extended::FromInt(khz) * kOneThousandth).ToDouble(); }

// The quotient (Fmax - Fmin) / Fstep + 2 before truncation; the caller decides what a zero step means.
constexpr Extended PointCountQuotient(double fmin, double fmax, double fstep) {
  return (Extended::FromDouble(fmax) - Extended::FromDouble(fmin)) / Extended::FromDouble(fstep) + Extended::FromInt(2);
}

// Number of points of a sweep: trunc((Fmax - Fmin) / Fstep + 2). A zero step gives 0 / 0 = NaN, hence 0, when
// Fmax equals Fmin; the caller raises the division error for a zero step with a non-empty range.
constexpr std::int32_t PointCount(double fmin, double fmax, double fstep) {
  return TruncToInt32(PointCountQuotient(fmin, fmax, fstep));
}

// Frequency of point i, i * Fstep + Fmin, rounded once to double.
constexpr double PointFrequency(std::int32_t index, double fmin, double fstep) {
  return (Extended::FromInt(index) * Extended::FromDouble(fstep) + Extended::FromDouble(fmin)).ToDouble();
}

// Level in dB of the instrument's four-digit value: (value - 1769) * 0.061, 0x06E9 being 0 dB. The operand 0.061 is
// the double, as every stored operand of the rules; only the intermediates carry 64 bits.
constexpr double LevelFromValue(std::int64_t value) {
  return ((Extended::FromInt(value) - Extended::FromInt(1769)) * Extended::FromDouble(0.061)).ToDouble();
}

// A level in dB as the whole dB the level table and the measurement file hold.
constexpr std::int32_t WholeDb(double level) { return TruncToInt32(Extended::FromDouble(level)); }

}  // namespace numeric_rules

}  // namespace sweep
