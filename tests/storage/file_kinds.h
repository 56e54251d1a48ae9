// The two kinds of file the safe write serves in the storage tests, each with how the program saves it and the
// message of a refused save: the measurement file (Save) and the settings file (WriteSettings).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_sweep_view.h"
#include "measurement_test_support.h"
#include "storage/measurement_commands.h"
#include "storage/settings_file.h"
#include "common/app_error.h"

// One kind of file and how the program saves it: "saved", or "error: <message>".
struct FileKind {
  const char* name;
  std::string earlier;  // the contents of an earlier file
  std::function<std::string(const std::string& path)> save;
  // The message of a refused save; reason is the measurement file's words after the file's name.
  std::function<std::string(const std::string& path, const std::string& reason)> refusal;
};

inline void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.name; }

// Save of a 300-point sweep, answering Yes to the overwrite question; keepGoing as the window would pass it.
inline std::string SaveMeasurement(const std::string& path, const storage::safe_write::KeepGoing& keepGoing = {}) {
  sweep::RangeSettings range;
  sweep::SweepState state;
  test_support::FakeSweepView view{range};
  storage::MeasurementCommands commands{state, view, view};
  MeasuredSweep(state, 100, 398, 1);
  view.chosenFile = path;
  try {
    commands.btnSaveClick(keepGoing);
  } catch (const common::AppError& error) {
    return std::string("error: ") + error.what();
  }
  return "saved";
}

inline std::string SaveSettings(const std::string& path) {
  storage::StoredSettings settings = storage::kDefaultSettings;
  settings.Title = "new";
  try {
    storage::WriteSettings(path, settings, '.');
  } catch (const common::AppError& error) {
    return std::string("error: ") + error.what();
  }
  return "saved";
}

inline const FileKind kMeasurementFile{
    "measurement",
    [] {
      const auto bytes = storage::measurement_format::WriteMeasurement(
          std::vector<storage::measurement_format::MeasuredPoint>{{10695, -45}, {10705, -12}});
      return std::string(bytes.begin(), bytes.end());
    }(),
    [](const std::string& path) { return SaveMeasurement(path); },
    [](const std::string& path, const std::string& reason) { return "error: Can't save '" + path + "': " + reason; }};

inline const FileKind kSettingsFile{
    "settings", "; mine\n[Settings]\ntitle=old\n", SaveSettings, [](const std::string& path, const std::string&) {
      return "error: Unable to write to " + std::filesystem::path(path).filename().string();
    }};

// What a save of this kind writes when nothing is in the way: over its earlier file, or as a new one.
inline std::string Reference(const FileKind& kind, bool overEarlier = true) {
  test_support::TempFolder scratch;
  const std::string path = scratch.File("reference");
  if (overEarlier) test_support::WriteWholeFile(path, kind.earlier);
  EXPECT_EQ(kind.save(path), "saved");
  return test_support::ReadWholeFile(path);
}
