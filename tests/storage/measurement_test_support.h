// Helpers of the measurement file tests: a sweep as the sweep run leaves it (and the shared temporary folder).
#pragma once

#include <algorithm>
#include <cstdint>

#include "storage/measurement_format.h"
#include "sweep/numeric_rules.h"
#include "sweep/sweep_state.h"
#include "temp_folder.h"

// A level for point i that covers negative, zero and positive whole dB.
inline std::int32_t LevelOfPoint(std::int32_t i) { return i % 151 - 120; }

// Leaves the state as a completed sweep over the range leaves it: the kHz sent for each point (clamped onto Fmax)
// beside its level. Returns the point count.
inline std::int32_t MeasuredSweep(sweep::SweepState& state, double fmin, double fmax, double fstep) {
  state.PointCount = sweep::numeric_rules::PointCount(fmin, fmax, fstep);
  for (std::int32_t i = 0; i < state.PointCount; ++i) {
    const double frequency = std::min(sweep::numeric_rules::PointFrequency(i, fmin, fstep), fmax);
    state.KhzTable[i] = sweep::numeric_rules::KhzValue(frequency);
    state.LevelTable[i] = LevelOfPoint(i);
  }
  return state.PointCount;
}
