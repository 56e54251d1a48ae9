// Save and Load: the last sweep to a measurement file and a measurement file back onto the range, tables and chart.
#pragma once

#include <string>

#include "storage/measurement_format.h"
#include "storage/safe_write.h"
#include "sweep/measurement_receiver.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_view.h"

namespace storage {

// The range settings are reached only through the receiver's ApplyRange, so the commands hold no reference to them.
class MeasurementCommands {
 public:
  // The commands show through `view` and tell `chart` what a loaded file holds.
  MeasurementCommands(sweep::SweepState& state, sweep::SweepView& view, sweep::MeasurementReceiver& chart);

  // Save: writes PointCount points, each at the kHz it was measured at (KhzTable) with its level (LevelTable), through
  // storage::safe_write::SaveFile. keepGoing is asked while the write waits for a reader and between the chunks of a
  // large write (see safe_write::Patience); without it a reader that takes nothing still ends the write after
  // safe_write::kStallLimit. A failure to write, or a false from keepGoing, raises AppError naming the file; an
  // earlier file of that name is then left as it was.
  void btnSaveClick(const safe_write::KeepGoing& keepGoing = {});
  // Load: the file the open dialog gives, loaded by LoadFile; nothing when the dialog is cancelled.
  void btnLoadClick();
  // Puts the file's first and last frequency into edFmin and edFmax, applies the range, fills KhzTable and
  // LevelTable, leaves PointCount at the number of points drawn, and ends a sweep that is still finishing.
  // A file that cannot be opened, or that the reader refuses, is reported and changes nothing.
  void LoadFile(const std::string& path);

 private:
  void Store(const measurement_format::MeasurementSlots& file);
  void Show(const measurement_format::MeasurementSlots& file);

  sweep::SweepState& state_;
  sweep::SweepView& view_;
  sweep::MeasurementReceiver& chart_;
};

// The message for a file the reader refuses.
std::string RefusedFileMessage(const std::string& path, const measurement_format::MeasurementSlots& file);

}  // namespace storage
