// quenrik-sweep: the sweep run from a terminal, for scripts and machines without a display.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/figure_text.h"
#include "analysis/filter_figures.h"
#include "app/console_view.h"
#include "common/app_error.h"
#include "instrument/instrument_link.h"
#include "instrument/qt_port_list.h"
#include "instrument/qt_serial_port.h"
#include "session/measurement_session.h"
#include "storage/qt_settings_location.h"
#include "sweep/number_text.h"

namespace {

// The exit statuses, as the manual page and --help list them.
enum ExitStatus {
  kEveryPointAnswered = 0,
  kError = 1,
  kBadUsage = 2,
  kPointTimedOut = 3,
  kInterrupted = 128 + SIGINT,
  kOutputClosed = 128 + SIGPIPE,
};

constexpr const char* kExitStatusHelp =
    "\nOptions left out are taken from the settings file (quenrik.ini), which is never written.\n"
    "Exit status: 0 every point answered (or the file loaded); 1 an error; 2 bad usage;\n"
    "3 the run finished but some point timed out; 130 interrupted (Ctrl-C); 143 or 129 ended by\n"
    "SIGTERM or SIGHUP; 141 standard output closed. What was measured is saved in every case.\n";

// Written only by the signal handlers. Ctrl-C: the first press stops the run (the sweep in progress goes on to its
// last point), a second one ends at once. SIGTERM or SIGHUP (a time limit, a closed terminal): the run ends after
// the point in progress; a second one ends at once.
volatile std::sig_atomic_t gInterrupts = 0;
volatile std::sig_atomic_t gEndSignal = 0;  // the number of the first SIGTERM or SIGHUP

void OnInterrupt(int) {
  gInterrupts = gInterrupts + 1;
  if (gInterrupts > 1) _exit(kInterrupted);
}

void OnEndSignal(int signal) {
  if (gEndSignal != 0) _exit(128 + signal);
  gEndSignal = signal;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// What ended the run early, as the exit status says it; an error outranks all of these.
int EndStatus(const app::ConsoleView& view, bool timedOut) {
  if (gEndSignal != 0) return 128 + gEndSignal;
  if (view.OutputClosed()) return kOutputClosed;
  if (gInterrupts > 0) return kInterrupted;
  return timedOut ? kPointTimedOut : kEveryPointAnswered;
}

// A command line that cannot be run as written: the message names the option.
class UsageError : public common::AppError {
 public:
  using common::AppError::AppError;
};

struct Options {
  std::optional<std::string> port, fmin, fmax, fstep, save, load, reference;
  std::optional<analysis::FilterType> filter;
  int sweeps = 1;
  int timeoutMs = instrument::InstrumentLink::kReadTimeoutMs;
  app::PointFormat format = app::PointFormat::Text;
  bool listPorts = false;
  bool beyondRange = false;  // --beyond-range: a range beyond the instrument is swept, not refused
};

int PositiveInteger(const QString& text, const char* option) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < 1) {
    throw UsageError(std::string(option) + ": '" + text.toStdString() + "' is not a whole number above 0");
  }
  return value;
}

// A range value, with a full stop whatever the locale.
std::string RangeText(const QString& text, const char* option) {
  try {
    sweep::number_text::ParseFloat(text.toStdString(), '.');
  } catch (const common::AppError& error) {
    throw UsageError(std::string(option) + ": " + error.what());
  }
  return text.toStdString();
}

// Parses the command line; --help and --version are answered here. Throws UsageError.
std::optional<Options> ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Sweeps the instrument on a serial port and prints each point, or prints a saved measurement file.");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version("version", "Show the version and exit.");
  const QCommandLineOption port("port", "Serial device of the instrument (default: port= of the settings).", "DEV");
  const QCommandLineOption fmin("fmin", "First frequency of the sweep in MHz.", "MHZ");
  const QCommandLineOption fmax("fmax", "Last frequency of the sweep in MHz.", "MHZ");
  const QCommandLineOption fstep("fstep", "Step between points in MHz.", "MHZ");
  const QCommandLineOption sweeps("sweeps", "Number of whole sweeps to measure (default 1).", "N");
  const QCommandLineOption timeout("timeout", "Read time-out of a point in milliseconds.", "MS");
  const QCommandLineOption save("save", "Save the last sweep as a measurement file.", "FILE");
  const QCommandLineOption load("load", "Print the points of a measurement file instead of sweeping.", "FILE");
  const QCommandLineOption format("format",
                                  "Points as text (default: frequency, tab, level; a blank line "
                                  "between sweeps) or csv (sweep,frequency_mhz,level_db).",
                                  "text|csv");
  const QCommandLineOption analyse("analyse", "Print the filter figures of the last complete sweep (or of the "
                                              "loaded file) as key=value lines instead of the points.");
  const QCommandLineOption filter("filter",
                                  "With --analyse: take the filter as this type instead of telling it from the curve.",
                                  "bandpass|lowpass|highpass|bandstop");
  const QCommandLineOption reference("reference",
                                     "With --analyse: make every figure relative to this measurement file or CSV "
                                     "export, where the two overlap, and add the insertion loss.",
                                     "FILE");
  const QCommandLineOption listPorts("list-ports", "List the serial ports of this machine and exit.");
  const QCommandLineOption beyondRange("beyond-range", "Sweep a range beyond the instrument's 0 to 150 MHz all the "
                                                       "same (it is refused as bad usage otherwise).");
  parser.addOptions({help, version, port, fmin, fmax, fstep, sweeps, timeout, save, load, format, analyse, filter,
                     reference, listPorts, beyondRange});
  if (!parser.parse(arguments)) throw UsageError(parser.errorText().toStdString());
  if (parser.isSet(help)) {
    std::fputs((parser.helpText() + kExitStatusHelp).toLocal8Bit().constData(), stdout);
    return std::nullopt;
  }
  if (parser.isSet(version)) {
    std::printf("quenrik-sweep %s\n", QUENRIK_VERSION);
    return std::nullopt;
  }
  if (!parser.positionalArguments().isEmpty()) {
    throw UsageError("unexpected argument '" + parser.positionalArguments().front().toStdString() + "'");
  }
  for (const QCommandLineOption* option :
       {&port, &fmin, &fmax, &fstep, &sweeps, &timeout, &save, &load, &format, &filter, &reference}) {
    if (parser.values(*option).size() > 1) {
      throw UsageError("--" + option->names().front().toStdString() + " is given more than once");
    }
  }
  Options options;
  const auto text = [&parser](const QCommandLineOption& option) -> std::optional<std::string> {
    if (!parser.isSet(option)) return std::nullopt;
    return parser.value(option).toStdString();
  };
  options.port = text(port);
  options.save = text(save);
  options.load = text(load);
  if (parser.isSet(fmin)) options.fmin = RangeText(parser.value(fmin), "--fmin");
  if (parser.isSet(fmax)) options.fmax = RangeText(parser.value(fmax), "--fmax");
  if (parser.isSet(fstep)) options.fstep = RangeText(parser.value(fstep), "--fstep");
  if (parser.isSet(sweeps)) options.sweeps = PositiveInteger(parser.value(sweeps), "--sweeps");
  if (parser.isSet(timeout)) options.timeoutMs = PositiveInteger(parser.value(timeout), "--timeout");
  if (parser.isSet(format)) {
    const QString name = parser.value(format);
    if (name == "csv") {
      options.format = app::PointFormat::Csv;
    } else if (name != "text") {
      throw UsageError("--format: '" + name.toStdString() + "' is neither text nor csv");
    }
  }
  if (parser.isSet(analyse)) {
    if (parser.isSet(format)) throw UsageError("--analyse prints figures, not points: leave out --format");
    options.format = app::PointFormat::Analysis;
  }
  if ((parser.isSet(filter) || parser.isSet(reference)) && !parser.isSet(analyse))
    throw UsageError("--filter and --reference change the figures: give --analyse too");
  if (parser.isSet(filter)) {
    try {
      options.filter = analysis::ParseFilterType(parser.value(filter).toStdString());
    } catch (const common::AppError& error) {
      throw UsageError(std::string("--filter: ") + error.what());
    }
  }
  options.reference = text(reference);
  options.listPorts = parser.isSet(listPorts);
  options.beyondRange = parser.isSet(beyondRange);
  if (options.load && (options.save || parser.isSet(sweeps))) {
    throw UsageError("--load prints a file: --save and --sweeps need a sweep run instead");
  }
  return options;
}

// The figures of the last whole curve, as the window's analysis box shows them.
void PrintFigures(session::MeasurementSession& session) {
  if (!session.Tools().HaveWholeCurve()) throw common::AppError("No complete sweep to analyse");
  session.SetAnalysisShown(true);
  for (const std::string& line : analysis::FigureLines(*session.Tools().Figures())) std::printf("%s\n", line.c_str());
}

int Run(const Options& options) {
  if (options.listPorts) {
    std::fputs(instrument::PortListText(instrument::SerialPortsPresent()).c_str(), stdout);
    return kEveryPointAnswered;
  }
  app::ConsoleView view(stdout, stderr, options.format);
  // The settings file is read for what the command line leaves out, and never written.
  session::MeasurementSession session(std::make_unique<instrument::QtSerialPort>(), view,
                                      {storage::SettingsFilePath(), options.timeoutMs, instrument::SystemPortDevices(),
                                       instrument::CantOpenPortDetail});
  view.Show(session);
  const std::string title = session.ReadStoredSettings(storage::SystemDecimalSeparator());
  const sweep::RangeSettings stored = session.Range();

  // Missing range options come from the settings file.
  const auto rangeText = [](const std::optional<std::string>& option, double storedValue) {
    return option ? *option : sweep::number_text::FormatGeneral(storedValue, '.');
  };
  view.SetFieldText(sweep::EditField::edJmeno, title);
  view.SetFieldText(sweep::EditField::edFmin, rangeText(options.fmin, stored.Fmin));
  view.SetFieldText(sweep::EditField::edFmax, rangeText(options.fmax, stored.Fmax));
  view.SetFieldText(sweep::EditField::edFstep, rangeText(options.fstep, stored.Fstep));
  view.SetFieldText(sweep::EditField::edMindb, sweep::number_text::FormatGeneral(stored.MinDb, '.'));
  view.SetFieldText(sweep::EditField::edMaxdb, sweep::number_text::FormatGeneral(stored.MaxDb, '.'));

  if (options.filter) session.SetFilterType(*options.filter);
  if (options.reference) {
    session.LoadReference(*options.reference);
    session.SetShowDifference(true);
  }

  if (options.load) {
    view.ChooseFileResult(*options.load);
    view.PrintLoadedPoints(true);
    session.Load();
    if (view.WarningsShown() != 0) return kError;
    if (options.format == app::PointFormat::Analysis) PrintFigures(session);
    return view.OutputClosed() ? kOutputClosed : kEveryPointAnswered;
  }

  // Refused before the port is opened, as the command line is what is wrong (a range typed in kHz, as a rule).
  if (const auto beyond = session.RangeBeyondInstrument(); beyond && !options.beyondRange)
    throw UsageError(*beyond + " Give --beyond-range to sweep it all the same.");

  if (options.port) session.SetPortName(*options.port);
  session.OpenSerialPort();
  if (!session.Link().Connected()) return kError;

  view.StopDuringSweep(options.sweeps);
  view.OnStop([&session] { session.Stop(); });
  view.WatchInterrupts(&gInterrupts);
  view.OnEnd([&session] { session.EndAfterThisPoint(); });
  view.WatchEndSignals(&gEndSignal);
  session.Start(session::BeyondInstrument::Sweep);
  session.ClosePort();
  const bool timedOut = view.WarningsShown() != 0;

  if (options.save) {
    view.ChooseFileResult(*options.save);
    session.Save();
  }
  if (view.ErrorsShown() != 0) return kError;
  if (options.format == app::PointFormat::Analysis) PrintFigures(session);
  return EndStatus(view, timedOut);
}

int BadUsage(const UsageError& error) {
  std::fprintf(stderr, "quenrik-sweep: %s\nTry 'quenrik-sweep --help' for more information.\n", error.what());
  return kBadUsage;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::optional<Options> options;
  try {
    options = ParseCommandLine(QCoreApplication::arguments());
  } catch (const UsageError& error) {
    return BadUsage(error);
  }
  if (!options) return kEveryPointAnswered;
  Handle(SIGINT, OnInterrupt);
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnEndSignal);
  // A closed standard output (the reader of a pipe has gone) shows as a failed write, which ends the run after its
  // point; the measured points are still saved.
  Handle(SIGPIPE, SIG_IGN);
  try {
    return Run(*options);
  } catch (const UsageError& error) {
    return BadUsage(error);
  } catch (const common::AppError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kError;
  }
}
