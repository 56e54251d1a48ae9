// quenrik's command line: --help and --version answered without a display; an unknown option, a Qt option without
// its value or in a form Qt does not read, and a second file refused as bad usage (Qt's options and a file taken
// are shown by the window tests, which start the program).
#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

// No display to open: the answers must come before the window would need one.
ProcessResult RunWindow(const std::vector<std::string>& arguments) {
  TempFolder home;
  return RunProgram(QUENRIK_WINDOW, arguments,
                    {.environment = {{"DISPLAY", ""},
                                     {"WAYLAND_DISPLAY", ""},
                                     {"QT_QPA_PLATFORM", "xcb"},
                                     {"XDG_CONFIG_HOME", home.Path()},
                                     {"HOME", home.Path()}}},
                    std::chrono::seconds(20));
}

TEST(WindowCommandLine, HelpAndVersionWithoutADisplay) {
  const ProcessResult help = RunWindow({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: quenrik [options] [FILE]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("-platform NAME"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty()) << help.err;
  const ProcessResult version = RunWindow({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "quenrik 1.0\n");
}

TEST(WindowCommandLine, WhatTheWindowCannotTakeIsBadUsage) {
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } rows[] = {
      {{"--port", "/dev/ttyUSB0"}, "quenrik: Unknown option 'port'.\n"},
      {{"-bogus"}, "quenrik: Unknown option 'bogus'.\n"},
      {{"-platform"}, "quenrik: Missing value after '-platform'.\n"},
      {{"-platform=offscreen"}, "quenrik: -platform takes its value as the next argument: -platform offscreen\n"},
      {{"a.dbf", "b.dbf"}, "quenrik: unexpected argument 'b.dbf': one file can be loaded\n"},
  };
  for (const auto& row : rows) {
    const ProcessResult result = RunWindow(row.arguments);
    EXPECT_EQ(result.exitCode, 2) << row.arguments[0];
    EXPECT_EQ(result.err.substr(0, row.err.size()), row.err);
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
