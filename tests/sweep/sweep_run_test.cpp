// The sweep run against a fake view and instrument: point counts, stored levels, and controls used mid-run.
#include "sweep/sweep_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_instrument.h"
#include "fake_sweep_view.h"
#include "common/app_error.h"
#include "sweep/numeric_rules.h"

using namespace test_support;

namespace {

struct Fixture {
  sweep::RangeSettings range;
  sweep::SweepState state;
  FakeSweepView view{range};
  FakeInstrument instrument;
  sweep::SweepRun run{range, state, instrument, view, view};

  // Presses Stop in the first event handling once the given point has been sent (1 = the first), so exactly one
  // sweep runs when it falls in the first. A point that times out handles events before its "Time out" too.
  void StopAt(std::size_t point) {
    view.onProcess = [this, point, pressed = false](int) mutable {
      if (pressed || instrument.sent.size() != point) return;
      pressed = true;
      run.btnStopClick();
    };
  }
};

}  // namespace

struct WorkedCount {
  const char* fmin;
  const char* fmax;
  const char* fstep;
  std::int32_t pointCount;
  std::vector<std::int32_t> firstKhz;  // kHz sent for the first points
  std::vector<std::int32_t> lastKhz;   // kHz sent for the last points
};

void PrintTo(const WorkedCount& row, std::ostream* out) {
  *out << row.fmin << " to " << row.fmax << " step " << row.fstep;
}

class WorkedPointCounts : public ::testing::TestWithParam<WorkedCount> {};

TEST_P(WorkedPointCounts, SendsEveryPointOfOneSweep) {
  const WorkedCount& row = GetParam();
  Fixture f;
  f.view.SetRange(row.fmin, row.fmax, row.fstep);
  f.StopAt(1);
  f.run.btnRunClick();

  EXPECT_EQ(f.state.PointCount, row.pointCount);
  ASSERT_EQ(f.instrument.sentKhz.size(), static_cast<std::size_t>(row.pointCount));
  const auto& sent = f.instrument.sentKhz;
  EXPECT_TRUE(std::equal(row.firstKhz.begin(), row.firstKhz.end(), sent.begin()));
  EXPECT_TRUE(std::equal(row.lastKhz.rbegin(), row.lastKhz.rend(), sent.rbegin()));
  EXPECT_EQ(f.view.points.size(), sent.size());
  EXPECT_FALSE(f.run.InProgress());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedPointCounts,
    ::testing::Values(WorkedCount{"10.695", "10.705", "0.1", 2, {10695, 10705}, {}},
                      WorkedCount{"10.6", "10.8", "0.1", 4, {10600, 10700, 10800, 10800}, {}},
                      WorkedCount{"10.6", "10.7", "0.1", 2, {10600, 10700}, {}},
                      WorkedCount{"10.6", "10.8", "0.001", 202, {10600, 10601}, {10799, 10800, 10800}},
                      WorkedCount{"10", "20", "1", 12, {10000, 11000}, {19000, 20000, 20000}},
                      WorkedCount{"10", "20", "0.3", 35, {10000, 10300}, {19600, 19900, 20000}},
                      WorkedCount{"0.1", "0.3", "0.1", 3, {100, 200, 300}, {}},
                      WorkedCount{"1", "150", "0.01", 14901, {1000, 1010}, {149980, 149990, 150000}},
                      WorkedCount{"5", "5", "1", 2, {5000, 5000}, {}},
                      WorkedCount{"10.705", "10.695", "0.1", 1, {10695}, {}},
                      WorkedCount{"20", "10", "-1", 12, {10000}, {10000, 10000, 9000}}));

TEST(SweepRun, FrequenciesAreClampedAfterRoundingToDouble) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.1");
  f.StopAt(1);
  f.run.btnRunClick();
  // The third point lies just below Fmax and is not moved; it is shown as 10.800.
  EXPECT_EQ(f.instrument.sent[2], 10.799999999999999);
  EXPECT_EQ(f.instrument.sent[3], 10.8);
  EXPECT_EQ(f.view.edFreq, "     10.800");
}

TEST(SweepRun, StoresTruncatedLevelsAndKeepsOlderEntries) {
  Fixture f;
  f.view.SetRange("1", "8", "1");  // 9 points
  f.instrument.levels = {-1.037, -0.976, -0.061, 0.061, 141.886, -45.5, -3, -2, -1};
  f.StopAt(1);
  f.run.btnRunClick();
  EXPECT_EQ(f.state.LevelTable[0], -1);
  EXPECT_EQ(f.state.LevelTable[1], 0);
  EXPECT_EQ(f.state.LevelTable[4], 141);
  EXPECT_EQ(f.state.LevelTable[5], -45);

  f.view.SetRange("1", "4", "1");  // 5 points
  f.instrument.levels = {10, 11, 12, 13, 14};
  f.StopAt(f.instrument.sent.size() + 1);
  f.run.btnRunClick();
  EXPECT_EQ(f.state.PointCount, 5);
  EXPECT_EQ(f.state.LevelTable[4], 14);
  EXPECT_EQ(f.state.LevelTable[5], -45);  // the earlier sweep's entries stay
  EXPECT_EQ(f.state.LevelTable[8], -1);
  EXPECT_EQ(f.state.KhzTable[4], 4000);  // moved onto Fmax from 5
  EXPECT_EQ(f.view.edAdc, "14.0");
}

TEST(SweepRun, StartDisablesFileCommandsAndStopBringsThemBack) {
  Fixture f;
  bool disabledDuringRun = false;
  f.view.onProcess = [&](int call) {
    if (call == 1) disabledDuringRun = !f.view.buttonsEnabled && f.view.status[0] == "running";
    if (call == 1) f.run.btnStopClick();
  };
  f.run.btnRunClick();
  EXPECT_TRUE(disabledDuringRun);
  EXPECT_TRUE(f.view.buttonsEnabled);
  EXPECT_EQ(f.view.status[0], "");
  EXPECT_FALSE(f.state.Running);
  const std::vector<std::string> start(f.view.log.begin(), f.view.log.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"ClearPlot", "ApplyRange", "EnableButtons(false)",
                                             "SetStatusText(0,running)", "ClearPlot"}));
}

TEST(SweepRun, StopDuringTheFirstPointFinishesTheSweep) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.onRead = [&](int point) {
    if (point == 0) f.run.btnStopClick();
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 202u);
  EXPECT_EQ(f.view.points.size(), 202u);
}

TEST(SweepRun, SweepsRepeatUntilStopThenEndAtTheSweepsEnd) {
  Fixture f;    // default range: 2 points per sweep
  f.StopAt(5);  // first point of the third sweep
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 6u);
  EXPECT_EQ(f.view.wholeCurves.size(), 3u);                                     // each sweep, the stopped one finished
  EXPECT_EQ(std::count(f.view.log.begin(), f.view.log.end(), "ClearPlot"), 4);  // Start, then each sweep
  EXPECT_EQ(f.view.points.size(), 2u);
}

TEST(SweepRun, StopWhileIdleOffersTheFileCommands) {
  Fixture f;
  f.view.buttonsEnabled = false;
  f.run.btnStopClick();
  EXPECT_TRUE(f.view.buttonsEnabled);
  EXPECT_EQ(f.view.status[0], "");
}

TEST(SweepRun, ResetDuringARunEmptiesTheChartOnly) {
  Fixture f;
  f.view.SetRange("1", "3", "1");  // 4 points
  f.view.onProcess = [&](int call) {
    if (call == 2) f.run.btnResetClick();
    if (call == 3) {
      EXPECT_EQ(f.view.points.size(), 1u);  // the point after Reset, on the empty chart
      f.run.btnStopClick();
    }
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.view.points.size(), 2u);
  EXPECT_EQ(f.instrument.sent.size(), 4u);
}

TEST(SweepRun, RangeLeftMidSweepKeepsThePointCount) {
  Fixture f;
  f.view.SetRange("10", "13", "1");  // 5 points
  f.view.onProcess = [&](int call) {
    if (call == 2) {
      f.view.SetRange("20", "21", "0.5");  // a new step takes effect with the next ApplyRange
      f.view.ApplyRange();
    }
    if (call == 5) f.run.btnStopClick();
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.state.PointCount, 5);
  // Points 2 to 4 of the first sweep come from the new range, still 5 points in all.
  const std::vector<std::int32_t> firstSweep(f.instrument.sentKhz.begin(), f.instrument.sentKhz.begin() + 5);
  EXPECT_EQ(firstSweep, (std::vector<std::int32_t>{10000, 11000, 21000, 21000, 21000}));
}

TEST(SweepRun, LoadDuringFinishingEndsTheSweepAtOnce) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.view.onProcess = [&](int call) {
    if (call == 3) {
      f.run.btnStopClick();
      f.state.PointCount = 7;  // a load leaves its points saveable and abandons the sweep
      f.state.SweepAbandoned = true;
    }
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 3u);
  EXPECT_EQ(f.state.PointCount, 7);
  EXPECT_TRUE(f.view.wholeCurves.empty());  // the load, not the abandoned sweep, holds the chart
}

TEST(SweepRun, StartDuringARunIsIgnored) {
  Fixture f;
  f.view.onProcess = [&](int call) {
    if (call == 1) f.run.btnRunClick();
    if (call == 1) f.run.btnStopClick();
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 2u);
}

TEST(SweepRun, UnmeasurableRangesAreRefusedBeforeAnythingChanges) {
  const std::string noPoint = "The range gives no point to measure: check Fmin, Fmax and Fstep";
  const std::string atMost = " points; a sweep holds at most 20000";
  const struct {
    const char* fmin;
    const char* fmax;
    const char* fstep;
    std::string message;
  } rows[] = {
      {"10.8", "10.6", "0.1", noPoint},
      {"10.6", "10.8", "-0.1", noPoint},
      {"5", "5", "0", noPoint},  // 0 / 0
      {"1", "150", "0.001", "The range gives 149001" + atMost},
      // The largest count PointCount holds is said as it is; one more, or far more, is said as beyond it.
      {"0", "2147483645", "1", "The range gives 2147483647" + atMost},
      {"0", "2147483646", "1", "The range gives more than 2,147,483,647" + atMost},
      {"1", "150", "1e-300", "The range gives more than 2,147,483,647" + atMost},
  };
  for (const auto& row : rows) {
    Fixture f;
    f.view.SetRange(row.fmin, row.fmax, row.fstep);
    try {
      f.run.btnRunClick();
      ADD_FAILURE() << "refused no range " << row.fmin << " " << row.fmax << " " << row.fstep;
    } catch (const common::AppError& error) {
      EXPECT_EQ(error.what(), row.message);
    }
    EXPECT_TRUE(f.view.log.empty());
    EXPECT_FALSE(f.state.Running);
    EXPECT_TRUE(f.instrument.sent.empty());
  }
}

TEST(SweepRun, ARangeGrownPastTheTableEndsTheRunAsStopWould) {
  Fixture f;
  f.view.onProcess = [&](int call) {
    if (call == 1) {
      f.view.SetRange("1", "150", "0.001");
      f.view.ApplyRange();
    }
  };
  EXPECT_THROW(f.run.btnRunClick(), common::AppError);
  EXPECT_FALSE(f.state.Running);
  EXPECT_TRUE(f.view.buttonsEnabled);
  EXPECT_EQ(f.instrument.sent.size(), 2u);
  EXPECT_FALSE(f.run.InProgress());
}

TEST(SweepRun, ZeroStepRaisesTheDivisionError) {
  Fixture f;
  f.view.SetRange("10", "11", "0");
  try {
    f.run.btnRunClick();
    FAIL();
  } catch (const common::AppError& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  EXPECT_TRUE(f.state.Running);  // stays until Stop, as do the disabled buttons and the status
  EXPECT_FALSE(f.view.buttonsEnabled);
  EXPECT_EQ(f.view.status[0], "running");
}

TEST(SweepRun, BadFieldAtStartEndsAfterClearingTheChart) {
  Fixture f;
  f.view.SetRange("10", "abc", "1");
  EXPECT_THROW(f.run.btnRunClick(), common::AppError);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"ClearPlot", "ApplyRange"}));
  EXPECT_TRUE(f.instrument.sent.empty());
}

TEST(SweepRun, WithoutAConnectionATimedOutPointEndsTheRun) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.connected = false;
  f.instrument.timeOutEveryRead = true;
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 1u);
  EXPECT_EQ(f.view.points.size(), 1u);  // the point completes
  EXPECT_FALSE(f.state.Running);
  EXPECT_TRUE(f.view.buttonsEnabled);
}

TEST(SweepRun, StopInASweepWithATimeOutEndsItAfterTheCurrentPoint) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.onRead = [&](int point) { f.instrument.timeOutEveryRead = point == 3; };
  f.StopAt(6);
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 6u);
}

TEST(SweepRun, StopInASweepWithoutTimeOutsStillFinishesIt) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.StopAt(6);
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 202u);
}

// Which points of a 202-point sweep time out, and where the run must end.
struct FailingInstrumentCase {
  const char* name;
  std::vector<int> timedOutPoints;
  std::size_t pointsSent;  // when the run ends by itself
};

void PrintTo(const FailingInstrumentCase& row, std::ostream* out) { *out << row.name; }

class FailingInstrument : public ::testing::TestWithParam<FailingInstrumentCase> {};

TEST_P(FailingInstrument, ThreeTimedOutPointsInARowEndTheRunWithOneMessage) {
  const FailingInstrumentCase& row = GetParam();
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.onRead = [&](int point) {
    f.instrument.timeOutEveryRead = std::find(row.timedOutPoints.begin(), row.timedOutPoints.end(), point) !=
                                    row.timedOutPoints.end();
  };
  f.run.btnRunClick();  // no Stop: the run must end by itself
  EXPECT_EQ(f.instrument.sent.size(), row.pointsSent);
  // A "Time out" for each timed-out point sent, then the one message that ends the run.
  const auto timedOutSent = std::count_if(row.timedOutPoints.begin(), row.timedOutPoints.end(),
                                          [&](int point) { return static_cast<std::size_t>(point) < row.pointsSent; });
  std::vector<std::pair<std::string, std::string>> expected(static_cast<std::size_t>(timedOutSent),
                                                            {"Time out", "ERROR"});
  expected.push_back({"No answer from /dev/ttyUSB0 for 3 points in a row: the run is stopped.", "Error"});
  EXPECT_EQ(f.view.messages, expected);
  EXPECT_FALSE(f.state.Running);
  EXPECT_TRUE(f.view.buttonsEnabled);
  EXPECT_EQ(f.view.status[0], "");
  // The sweep holds what it measured: Save writes exactly these points.
  EXPECT_EQ(f.state.PointCount, static_cast<std::int32_t>(row.pointsSent));
  EXPECT_EQ(f.view.points.size(), row.pointsSent);
}

INSTANTIATE_TEST_SUITE_P(Table, FailingInstrument,
                         ::testing::Values(FailingInstrumentCase{"from_the_first_point", {0, 1, 2, 3, 4}, 3},
                                           FailingInstrumentCase{
                                               "one_good_reply_resets_the_count", {0, 1, 3, 4, 6, 7, 8, 9}, 9},
                                           FailingInstrumentCase{"after_good_points", {10, 11, 12, 13}, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SweepRun, TimedOutPointsCountAcrossSweeps) {
  Fixture f;  // 2 points per sweep
  f.instrument.onRead = [&](int point) { f.instrument.timeOutEveryRead = point >= 1; };
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 4u);  // points 1 and 2 of the first sweep, 1 of the second
  EXPECT_EQ(f.state.PointCount, 2);
  ASSERT_EQ(f.view.messages.size(), 4u);  // three "Time out", then the one that ends the run
  EXPECT_EQ(f.view.messages.back().first, sweep::NoAnswerMessage("/dev/ttyUSB0"));
}

// Each way a sweep ends early leaves PointCount at the points it measured, and never reports a whole curve.
TEST(SweepRun, ASweepCutShortCountsOnlyWhatItMeasured) {
  {
    SCOPED_TRACE("a timed-out point without connection");
    Fixture f;
    f.view.SetRange("10.6", "10.8", "0.001");
    f.instrument.onRead = [&](int point) {
      f.instrument.connected = point < 4;
      f.instrument.timeOutEveryRead = point == 4;
    };
    f.run.btnRunClick();
    EXPECT_EQ(f.state.PointCount, 5);
    EXPECT_EQ(f.state.KhzTable[4], 10604);
    EXPECT_TRUE(f.view.wholeCurves.empty());
  }
  {
    SCOPED_TRACE("Stop in a sweep with a time-out");
    Fixture f;
    f.view.SetRange("10.6", "10.8", "0.001");
    f.instrument.onRead = [&](int point) { f.instrument.timeOutEveryRead = point == 3; };
    f.StopAt(6);
    f.run.btnRunClick();
    EXPECT_EQ(f.state.PointCount, 6);
    EXPECT_TRUE(f.view.wholeCurves.empty());
  }
  {
    SCOPED_TRACE("an end asked for from outside");
    Fixture f;
    f.view.SetRange("10.6", "10.8", "0.001");
    f.view.onProcess = [&](int call) {
      if (call == 7) f.run.EndAfterThisPoint();
    };
    f.run.btnRunClick();
    EXPECT_EQ(f.instrument.sent.size(), 7u);
    EXPECT_EQ(f.state.PointCount, 7);
    EXPECT_FALSE(f.state.Running);
    EXPECT_TRUE(f.view.buttonsEnabled);
    EXPECT_TRUE(f.view.wholeCurves.empty());
  }
  {
    SCOPED_TRACE("a sweep run to its end keeps its full count");
    Fixture f;
    f.view.SetRange("10.6", "10.8", "0.001");
    f.StopAt(6);
    f.run.btnRunClick();
    EXPECT_EQ(f.state.PointCount, 202);
    ASSERT_EQ(f.view.wholeCurves.size(), 1u);
    EXPECT_EQ(f.view.wholeCurves[0].size(), 202u);
  }
}

TEST(SweepRun, EndAfterThisPointWhileIdleDoesNothing) {
  Fixture f;
  f.run.EndAfterThisPoint();
  EXPECT_TRUE(f.view.log.empty());
  f.StopAt(1);
  f.run.btnRunClick();  // a later run is not cut short by it
  EXPECT_EQ(f.instrument.sent.size(), 2u);
}

TEST(SweepRun, ALoadTakenWhileAPointTimedOutKeepsTheLoadedTables) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.onRead = [&](int point) {
    if (point != 3) return;
    // What a Load after Stop does when the user reaches it while the point's "Time out" is handled.
    f.run.btnStopClick();
    f.state.PointCount = 7;
    f.state.KhzTable[3] = 12345;
    f.state.LevelTable[3] = -12;
    f.state.SweepAbandoned = true;
  };
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 4u);
  EXPECT_EQ(f.state.PointCount, 7);
  EXPECT_EQ(f.state.KhzTable[3], 12345);
  EXPECT_EQ(f.state.LevelTable[3], -12);
}

TEST(SweepRun, AStoppedRunEndsAtItsThirdTimedOutPointWithoutTheNoAnswerMessage) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.timeOutEveryRead = true;
  f.StopAt(3);  // Stop taken during the third timed-out point
  f.run.btnRunClick();
  EXPECT_EQ(f.instrument.sent.size(), 3u);
  EXPECT_EQ(f.view.messages, (std::vector<std::pair<std::string, std::string>>(3, {"Time out", "ERROR"})));
  EXPECT_EQ(f.state.PointCount, 3);
}

// The "Time out" box says which point got no reply and how long it was waited for; a link without connection gives
// up at once, and the box says the port is not open.
TEST(SweepRun, ATimedOutPointSaysWhereAndHowLongItWaited) {
  Fixture f;
  f.view.SetRange("10.6", "10.8", "0.001");
  f.instrument.readTimeoutMs = 10000;
  f.instrument.onRead = [&](int point) {
    f.instrument.timeOutEveryRead = point == 1 || point == 4;
    f.instrument.connected = point < 4;
  };
  f.run.btnRunClick();  // ends by itself at the point without connection
  EXPECT_EQ(f.view.messages, (std::vector<std::pair<std::string, std::string>>(2, {"Time out", "ERROR"})));
  EXPECT_EQ(f.view.details, (std::vector<std::string>{"No reply at 10.601 MHz within 10.0 s.",
                                                      "No reply at 10.604 MHz: the port is not open."}));
  ASSERT_EQ(f.view.points.size(), 5u);
  EXPECT_TRUE(f.view.points[1].timedOut);

  // The time waited as the configured read time-out gives it.
  const std::pair<int, const char*> waits[] = {
      {10000, "within 10.0 s."}, {300, "within 0.3 s."}, {50, "within 0.05 s."}, {1234, "within 1.234 s."}};
  for (const auto& [ms, said] : waits)
    EXPECT_EQ(sweep::TimeOutDetail(149.9995, ms), std::string("No reply at 150.000 MHz ") + said) << ms;
}

// Fields beyond the instrument are named with their value and the limit; a range typed in kHz is the usual cause.
TEST(SweepRun, ARangeBeyondTheInstrumentIsNamedFieldByField) {
  const auto beyond = " MHz, beyond the instrument's 150 MHz: the range fields are in MHz.";
  const struct {
    double fmin;
    double fmax;
    char separator;
    std::optional<std::string> message;
  } rows[] = {
      {10.6, 10.8, '.', std::nullopt},
      {0, 150, '.', std::nullopt},  // both limits are the instrument's own
      {10.6, 150.001, '.', "Fmax is 150.001" + std::string(beyond)},
      {10600, 10800, '.', "Fmin is 10600 MHz and Fmax is 10800" + std::string(beyond)},
      {10600.5, 10.8, ',', "Fmin is 10600,5" + std::string(beyond)},
      {-0.5, 10, '.', "Fmin is -0.5 MHz, below 0 MHz: the range fields are in MHz."},
      {-1, 200, '.', "Fmin is -1 MHz, below 0 MHz, and Fmax is 200" + std::string(beyond)},
  };
  for (const auto& row : rows)
    EXPECT_EQ(sweep::BeyondInstrumentMessage(row.fmin, row.fmax, row.separator), row.message)
        << row.fmin << " " << row.fmax;
}
