// The measurement session over an in-memory port and view: start-up, shut-down order, the port menu and its reopening,
// the one road of a point, and the rules of the chart's context menu.
#include "session/measurement_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/app_error.h"
#include "fake_serial_port.h"
#include "fake_sweep_view.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

using testing::ElementsAre;
using Message = std::pair<std::string, std::string>;

const Message kCannotOpen{"Can't open serial port", "Error"};
const Message kTimeOut{"Time out", "ERROR"};

// A session as a front end owns it, with a port and a view in memory, its settings in a private folder, and COM1
// and COM2 standing for paths of the test's own.
struct Rig {
  session::SessionConfig Config() {
    return {folder.File("quenrik.ini"),
            50,
            {{"COM1", "/tmp/q/line-a"}, {"COM2", "/tmp/q/line-b"}},
            [this](const std::string& device) {
              detailsAsked.push_back(device);
              return "Device tried: " + device + "\n";
            }};
  }

  // Start-up as the window makes it: the stored settings, the range shown in the fields, the port and the range.
  void StartUp() {
    view.fields[sweep::EditField::edJmeno] = session.ReadStoredSettings('.');
    const sweep::RangeSettings& range = session.Range();
    const auto text = [](double value) { return std::to_string(value); };
    view.fields[sweep::EditField::edFmin] = text(range.Fmin);
    view.fields[sweep::EditField::edFmax] = text(range.Fmax);
    view.fields[sweep::EditField::edFstep] = text(range.Fstep);
    view.fields[sweep::EditField::edMindb] = text(range.MinDb);
    view.fields[sweep::EditField::edMaxdb] = text(range.MaxDb);
    session.OpenPortAndApplyRange();
  }

  // Queues the instrument's replies for `points` points, each with the four hexadecimal digits given.
  void Answer(int points, const char (&digits)[5]) {
    for (int i = 0; i < points; ++i) port->Arrive({0x02, digits[0], digits[1], digits[2], digits[3], 0x03});
  }

  TempFolder folder;
  std::vector<std::string> detailsAsked;
  sweep::RangeSettings unused;  // the fake's own range: the session keeps the one that counts
  FakeSweepView view{unused};
  FakeSerialPort* port = new FakeSerialPort;
  session::MeasurementSession session{std::unique_ptr<instrument::SerialPort>(port), view, Config()};
};

}  // namespace

TEST(MeasurementSession, StartUpReadsTheSettingsThenOpensThePortThenAppliesTheStoredRange) {
  Rig rig;
  WriteWholeFile(rig.folder.File("quenrik.ini"), "[Settings]\ndirectory=/tmp/m\ntitle=Filtr 7\nport=COM2\n"
                                                 "[Range]\nfmin=10.6\nfmax=10.8\nfreqstep=0.01\nmindb=10\nmaxdb=20\n");
  rig.view.fields[sweep::EditField::edJmeno] = rig.session.ReadStoredSettings('.');
  EXPECT_EQ(rig.view.fields[sweep::EditField::edJmeno], "Filtr 7");
  EXPECT_EQ(rig.session.MeasurementFolder(), "/tmp/m");
  EXPECT_EQ(rig.session.Link().PortName(), "COM2");
  EXPECT_EQ(rig.session.Range().MaxDb, 20);
  EXPECT_TRUE(rig.port->openedPaths.empty());

  double levelMaximumAtOpen = 0;
  rig.port->onOpen = [&] { levelMaximumAtOpen = rig.session.Chart().LeftAxis().Maximum(); };
  rig.view.fields[sweep::EditField::edFmin] = "10.6";
  rig.view.fields[sweep::EditField::edFmax] = "10.8";
  rig.view.fields[sweep::EditField::edFstep] = "0.01";
  rig.view.fields[sweep::EditField::edMindb] = "10";
  rig.view.fields[sweep::EditField::edMaxdb] = "20";
  rig.session.OpenPortAndApplyRange();
  EXPECT_THAT(rig.port->openedPaths, ElementsAre("/tmp/q/line-b"));
  EXPECT_EQ(levelMaximumAtOpen, 0);  // a new chart's axis: the range comes after the port
  // A stored level range above a new chart's axis is shown, not refused.
  EXPECT_EQ(rig.session.Chart().LeftAxis().Minimum(), 10);
  EXPECT_EQ(rig.session.Chart().LeftAxis().Maximum(), 20);
  EXPECT_EQ(rig.session.Chart().BottomAxis().Maximum(), 10.8);
  EXPECT_EQ(rig.view.rangeNotices, 1);
  EXPECT_TRUE(rig.view.messages.empty());
}

TEST(MeasurementSession, AFailedOpenAtStartUpIsShownWithItsDetailAndStartUpGoesOn) {
  Rig rig;
  rig.port->openSucceeds = false;
  rig.StartUp();
  EXPECT_THAT(rig.view.messages, ElementsAre(kCannotOpen));
  EXPECT_THAT(rig.view.details, ElementsAre("Device tried: /tmp/q/line-a\n"));
  EXPECT_FALSE(rig.session.Link().Connected());
  EXPECT_EQ(rig.session.Chart().BottomAxis().Minimum(), 10.695);  // the range is applied all the same
}

TEST(MeasurementSession, ShutDownWritesTheSettingsBeforeItClosesThePort) {
  Rig rig;
  rig.StartUp();
  std::string settingsAtClose;
  rig.port->onClose = [&] { settingsAtClose = ReadWholeFile(rig.folder.File("quenrik.ini")); };
  rig.session.WriteSettingsAndClosePort("Filtr 8", '.');
  EXPECT_EQ(rig.port->closeCount, 1);
  EXPECT_NE(settingsAtClose.find("title=Filtr 8"), std::string::npos);
  EXPECT_NE(settingsAtClose.find("port=COM1"), std::string::npos);
  EXPECT_NE(settingsAtClose.find("fmin=10.695"), std::string::npos);
}

TEST(MeasurementSession, AFailedSettingsWriteStillClosesThePortAndIsRaisedAfterwards) {
  Rig rig;
  std::filesystem::create_directory(rig.folder.File("quenrik.ini"));  // a folder is never written
  rig.StartUp();
  EXPECT_THROW(rig.session.WriteSettingsAndClosePort("Filtr", '.'), common::AppError);
  EXPECT_EQ(rig.port->closeCount, 1);
  EXPECT_FALSE(rig.session.Link().Connected());
}

TEST(MeasurementSession, ThePortMenuClosesShowsTheNameThenOpens) {
  Rig rig;
  rig.StartUp();
  std::string statusAtOpen;
  int closesAtOpen = -1;
  rig.port->onOpen = [&] {
    statusAtOpen = rig.view.status[1];
    closesAtOpen = rig.port->closeCount;
  };
  rig.session.ChoosePort("COM2");
  EXPECT_EQ(rig.session.Link().PortName(), "COM2");
  EXPECT_EQ(statusAtOpen, "COM2");
  EXPECT_EQ(closesAtOpen, 1);
  // Choosing the port in use closes and reopens it.
  rig.session.ChoosePort("COM2");
  EXPECT_EQ(closesAtOpen, 2);
  rig.session.ChoosePort("COM1");
  EXPECT_EQ(rig.view.status[1], "COM1");
  EXPECT_THAT(rig.port->openedPaths, ElementsAre("/tmp/q/line-a", "/tmp/q/line-b", "/tmp/q/line-b", "/tmp/q/line-a"));

  // A port that does not open is shown with the detail of the device tried, asked for at that moment.
  rig.port->openSucceeds = false;
  rig.session.ChoosePort("COM2");
  rig.session.SetPortName("/dev/ttyUSB7");
  rig.session.OpenSerialPort();
  EXPECT_THAT(rig.detailsAsked, ElementsAre("/tmp/q/line-b", "/dev/ttyUSB7"));
  EXPECT_THAT(rig.view.messages, ElementsAre(kCannotOpen, kCannotOpen));
  EXPECT_THAT(rig.view.details, ElementsAre("Device tried: /tmp/q/line-b\n", "Device tried: /dev/ttyUSB7\n"));
  EXPECT_EQ(rig.view.status[1], "COM2");
}

TEST(MeasurementSession, StartReopensAPortLostToAHangUpAndNotAnOpenOne) {
  Rig rig;
  rig.StartUp();
  rig.Answer(2, "06E9");
  rig.view.onProcess = [&](int) { rig.session.Stop(); };
  rig.session.Start();
  EXPECT_EQ(rig.port->openedPaths.size(), 1u);

  rig.port->open = false;  // the adapter was pulled: the port reported a hang-up
  rig.Answer(2, "06E9");
  rig.session.Start();
  EXPECT_THAT(rig.port->openedPaths, ElementsAre("/tmp/q/line-a", "/tmp/q/line-a"));
  EXPECT_EQ(rig.session.State().PointCount, 2);
  EXPECT_TRUE(rig.view.messages.empty());

  // Still gone: the failure is shown once, and the run ends after its first timed-out point.
  rig.port->open = false;
  rig.port->openSucceeds = false;
  rig.session.Start();
  EXPECT_THAT(rig.view.messages, ElementsAre(kCannotOpen, kTimeOut));
  EXPECT_EQ(rig.view.details.back(), "No reply at 10.695 MHz: the port is not open.");
  EXPECT_EQ(rig.session.State().PointCount, 1);
  EXPECT_FALSE(rig.session.RunInProgress());
}

// The link's own read time-out is what the "Time out" box says was waited, and the point received is marked.
TEST(MeasurementSession, ATimedOutPointOnAnOpenLinkSaysTheReadTimeOut) {
  Rig rig;
  rig.StartUp();
  rig.Answer(1, "06E9");  // the second point gets no reply
  rig.view.onProcess = [&](int) { rig.session.Stop(); };
  rig.session.Start();
  EXPECT_THAT(rig.view.messages, ElementsAre(kTimeOut));
  EXPECT_THAT(rig.view.details, ElementsAre("No reply at 10.705 MHz within 0.05 s."));
  EXPECT_TRUE(rig.session.LastPoint().timedOut);
  EXPECT_EQ(rig.session.LastPoint().mhz, 10.705);
}

// Each point crosses to the view once, as a notice; the view reads the chart from the session's model.
TEST(MeasurementSession, TheRunTellsTheSessionAndTheViewGetsOneNoticeAPoint) {
  Rig rig;
  rig.StartUp();
  rig.view.fields[sweep::EditField::edFmin] = "10.6";
  rig.view.fields[sweep::EditField::edFmax] = "10.7";
  rig.view.fields[sweep::EditField::edFstep] = "0.04";  // 4 points: 10.6, 10.64, 10.68, 10.7
  rig.Answer(4, "06E9");
  rig.view.onProcess = [&](int) { rig.session.Stop(); };
  rig.session.Start();
  using sweep::PointsChange;
  EXPECT_EQ(rig.view.notices[PointsChange::Added], 4);
  EXPECT_EQ(rig.view.notices[PointsChange::Cleared], 2);  // Start, then the sweep
  EXPECT_EQ(rig.view.notices[PointsChange::CurveComplete], 1);
  EXPECT_EQ(rig.view.rangeNotices, 2);  // start-up, Start
  ASSERT_EQ(rig.session.Chart().Points().size(), 4u);
  EXPECT_DOUBLE_EQ(rig.session.Chart().Points()[1].X, 10.64);
  EXPECT_EQ(rig.session.Tools().WholeCurveOrPoints().size(), 4u);
  EXPECT_EQ(rig.session.LastPoint().mhz, 10.7);
  EXPECT_FALSE(rig.session.LastPoint().timedOut);
}

// A range typed in kHz is asked about before anything is sent or changed; Yes sweeps it all the same, and a front end
// that has decided already is not asked.
TEST(MeasurementSession, StartAsksBeforeARangeBeyondTheInstrumentAndNoSendsNothing) {
  Rig rig;
  rig.StartUp();
  rig.view.fields[sweep::EditField::edFmin] = "10600";
  rig.view.fields[sweep::EditField::edFmax] = "10800";
  rig.view.fields[sweep::EditField::edFstep] = "100";  // 10600, 10700, 10800 and 10800 again
  const std::string message =
      "Fmin is 10600 MHz and Fmax is 10800 MHz, beyond the instrument's 150 MHz: the range fields are in MHz.";
  EXPECT_EQ(rig.session.RangeBeyondInstrument(), message);
  const std::size_t rangeNotices = rig.view.rangeNotices;
  rig.view.answerYes = false;
  rig.session.Start();
  EXPECT_THAT(rig.view.messages, ElementsAre(Message{message, "Warning"}));
  EXPECT_THAT(rig.view.details, ElementsAre("Sweep this range all the same?"));
  EXPECT_TRUE(rig.port->writes.empty());
  EXPECT_TRUE(rig.view.status[0].empty());
  EXPECT_EQ(rig.view.rangeNotices, rangeNotices);
  EXPECT_EQ(rig.session.Range().Fmax, 10.705);

  rig.view.answerYes = true;
  rig.Answer(4, "06E9");
  rig.view.onProcess = [&](int) { rig.session.Stop(); };
  rig.session.Start();
  EXPECT_EQ(rig.view.messages.size(), 2u);
  EXPECT_EQ(rig.port->writes.size(), 4u);
  EXPECT_EQ(rig.session.Range().Fmax, 10800);

  rig.Answer(4, "06E9");
  rig.session.Start(session::BeyondInstrument::Sweep);
  EXPECT_EQ(rig.view.messages.size(), 2u);
  EXPECT_EQ(rig.port->writes.size(), 8u);

  // Fields that do not parse are left to Start's own message.
  rig.view.fields[sweep::EditField::edFmax] = "abc";
  EXPECT_EQ(rig.session.RangeBeyondInstrument(), std::nullopt);
}

TEST(MeasurementSession, ARangeThatFailsPartWayIsStillShown) {
  Rig rig;
  rig.StartUp();
  rig.view.fields[sweep::EditField::edMindb] = "10";
  rig.view.fields[sweep::EditField::edMaxdb] = "20";
  EXPECT_THROW(rig.session.ApplyRange(), common::AppError);  // 10 is above the level axis's maximum of 5
  EXPECT_EQ(rig.view.rangeNotices, 2);
  EXPECT_EQ(rig.session.Range().MinDb, 10);
}

TEST(MeasurementSession, TheChartMenuOffersOnlyWhatCanActNow) {
  Rig rig;
  rig.StartUp();
  const auto offered = [&](bool inPlot) {
    const session::ChartToolOffer o = rig.session.OfferedTools(inPlot);
    return std::vector<bool>{o.addMarker,      o.removeMarkers, o.keepReference, o.clearReference,
                             o.showDifference, o.exportCsv,     o.savePicture,   o.undoZoom};
  };
  // A marker can be put on an empty chart (on the sweep's step); nothing else but a picture is offered there.
  //                                   add    remove keep   clear  diff   csv    picture undo
  EXPECT_EQ(offered(true), (std::vector<bool>{true, false, false, false, false, false, true, false}));

  rig.session.ClearPlot();
  for (double mhz : {10.0, 10.1, 10.2, 10.3, 10.4}) rig.session.AddPoint(mhz, -mhz, false);
  rig.session.CurveComplete(sweep::CurveSource::File);
  EXPECT_EQ(offered(true), (std::vector<bool>{true, false, true, false, false, true, true, false}));
  EXPECT_EQ(offered(false), (std::vector<bool>{false, false, true, false, false, true, true, false}));

  for (double mhz : {10.0, 10.1, 10.2, 10.3}) rig.session.AddMarker(mhz);
  rig.session.KeepReference();
  rig.session.ZoomTo(10.1, 10.3);
  EXPECT_EQ(offered(true), (std::vector<bool>{false, true, true, true, true, true, true, true}));

  // During a run nothing is written to a file, and the reference would be the last whole sweep.
  std::vector<bool> duringRun;
  rig.Answer(4, "06E9");
  rig.view.onProcess = [&](int) {
    duringRun = offered(true);
    rig.session.Stop();
  };
  rig.session.Start();
  EXPECT_EQ(duringRun, (std::vector<bool>{false, true, true, true, true, false, false, true}));
}

TEST(MeasurementSession, KeepAsReferenceTakesTheCurveOnScreenOrDuringARunTheLastWholeSweep) {
  Rig rig;
  rig.StartUp();
  rig.Answer(2, "06E9");  // the first sweep: 0 dB
  rig.Answer(2, "0700");  // the second: 1.403 dB
  std::vector<analysis::Point> keptDuringSecondSweep;
  rig.view.onProcess = [&](int call) {
    if (call != 3) return;  // the first point of the second sweep
    keptDuringSecondSweep = rig.session.CurveToKeep().points;
    rig.session.Stop();
  };
  rig.session.Start();
  ASSERT_EQ(keptDuringSecondSweep.size(), 2u);
  EXPECT_EQ(keptDuringSecondSweep[0].db, 0.0);
  // Idle, the curve on screen: the second sweep.
  const auto kept = rig.session.CurveToKeep().points;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NEAR(kept[0].db, 1.403, 1e-9);
}

TEST(MeasurementSession, AZoomTakesWholeKhzAndIsUndoneLatestFirst) {
  Rig rig;
  rig.StartUp();
  rig.view.fields[sweep::EditField::edFmin] = "10.6";
  rig.view.fields[sweep::EditField::edFmax] = "10.8";
  rig.session.ApplyRange();
  rig.session.ZoomTo(10.7006, 10.6494);
  EXPECT_EQ(rig.view.fields[sweep::EditField::edFmin], "10.649");
  EXPECT_EQ(rig.view.fields[sweep::EditField::edFmax], "10.701");
  EXPECT_EQ(rig.session.Range().Fmin, 10.649);
  EXPECT_EQ(rig.session.Chart().BottomAxis().Maximum(), 10.701);
  rig.session.ZoomTo(10.66, 10.67);
  rig.session.UndoZoom();
  EXPECT_EQ(rig.session.Range().Fmax, 10.701);
  rig.session.UndoZoom();
  EXPECT_EQ(rig.view.fields[sweep::EditField::edFmin], "10.6");
  EXPECT_EQ(rig.session.Chart().BottomAxis().Maximum(), 10.8);
  EXPECT_FALSE(rig.session.OfferedTools(true).undoZoom);
}

// The sweep in progress keeps its range to its last point; the zoom is the range of the next sweep.
TEST(MeasurementSession, AZoomDuringARunTakesEffectWhenTheSweepInProgressHasEnded) {
  Rig rig;
  rig.StartUp();
  rig.view.fields[sweep::EditField::edFmin] = "10.6";
  rig.view.fields[sweep::EditField::edFmax] = "10.9";
  rig.view.fields[sweep::EditField::edFstep] = "0.1";  // 10.6, 10.7, 10.8, 10.9 and 10.9 again
  rig.Answer(5 + 3, "06E9");
  std::vector<double> firstSweep;
  rig.view.onProcess = [&](int call) {
    if (call == 2) {
      rig.session.ZoomTo(10.65, 10.8);
      EXPECT_TRUE(rig.session.ZoomPending());
      EXPECT_EQ(rig.session.Range().Fmax, 10.9);  // the fields show the zoom, the sweep keeps its range
      EXPECT_EQ(rig.view.fields[sweep::EditField::edFmin], "10.65");
    }
    if (call == 5) {
      for (const auto& point : rig.session.Chart().Points()) firstSweep.push_back(point.X);
      EXPECT_EQ(rig.session.Chart().BottomAxis().Maximum(), 10.9);
    }
    if (call == 6) rig.session.Stop();  // the first point of the second sweep
  };
  rig.session.Start();
  ASSERT_EQ(firstSweep.size(), 5u);
  EXPECT_EQ(firstSweep.back(), 10.9);
  std::vector<std::string> sentKhz;
  for (const auto& frame : rig.port->writes) sentKhz.emplace_back(frame.begin() + 3, frame.begin() + 12);
  EXPECT_EQ(sentKhz, (std::vector<std::string>{"000010600", "000010700", "000010800", "000010900", "000010900",
                                               "000010650", "000010750", "000010800"}));
  EXPECT_FALSE(rig.session.ZoomPending());
  EXPECT_EQ(rig.session.Chart().BottomAxis().Minimum(), 10.65);
  EXPECT_EQ(rig.session.State().PointCount, 3);

  // Undone during a run, the zoom waits the same way; a run stopped before the sweep's end applies it when it ends.
  rig.Answer(3, "06E9");
  rig.view.onProcess = [&, undone = false](int) mutable {
    if (undone) return;
    undone = true;
    rig.session.UndoZoom();
    EXPECT_EQ(rig.session.Range().Fmin, 10.65);
    rig.session.Stop();
  };
  rig.session.Start();
  EXPECT_EQ(rig.session.Range().Fmin, 10.6);
  EXPECT_EQ(rig.session.Chart().BottomAxis().Maximum(), 10.9);
}

// Showing the difference fits the level axis to it in a tidy span; switching it off gives the user's scale back, and
// the settings file keeps the user's scale, not the fitted one.
TEST(MeasurementSession, TheDifferenceFitsTheLevelAxisAndTheUsersScaleComesBack) {
  Rig rig;
  rig.StartUp();
  const auto curve = [&](double offset) {
    rig.session.ClearPlot();
    for (double mhz : {10.695, 10.7, 10.705}) rig.session.AddPoint(mhz, -20 + offset + (mhz == 10.7 ? 0.4 : 0), false);
    rig.session.CurveComplete(sweep::CurveSource::Sweep);
  };
  curve(0);
  rig.session.KeepReference();
  curve(1.5);  // 1.5 dB above the reference, 1.9 dB at 10.7
  rig.session.SetShowDifference(true);
  EXPECT_EQ(rig.view.fields[sweep::EditField::edMindb], "-2");
  EXPECT_EQ(rig.view.fields[sweep::EditField::edMaxdb], "2");
  EXPECT_EQ(rig.session.Chart().LeftAxis().Minimum(), -2.0);
  EXPECT_EQ(rig.session.Chart().LeftAxis().Maximum(), 2.0);

  // Exiting now keeps the user's scale.
  rig.session.WriteSettingsAndClosePort("Filtr", '.');
  const std::string settings = ReadWholeFile(rig.folder.File("quenrik.ini"));
  EXPECT_NE(settings.find("mindb=-90"), std::string::npos);
  EXPECT_NE(settings.find("maxdb=5"), std::string::npos);

  rig.session.SetShowDifference(false);
  EXPECT_EQ(rig.view.fields[sweep::EditField::edMindb], "-90.000000");  // the texts the fields held
  EXPECT_EQ(rig.session.Chart().LeftAxis().Minimum(), -90.0);

  // A scale the user types while the difference is shown stays when it is switched off.
  rig.session.SetShowDifference(true);
  rig.view.fields[sweep::EditField::edMindb] = "-3";
  rig.view.fields[sweep::EditField::edMaxdb] = "3";
  rig.session.ApplyRange();
  rig.session.SetShowDifference(false);
  EXPECT_EQ(rig.view.fields[sweep::EditField::edMindb], "-3");
  EXPECT_EQ(rig.session.Chart().LeftAxis().Maximum(), 3.0);
}
