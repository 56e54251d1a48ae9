// Command-line parsing of quenrik-sim on QCommandLineParser, from tables of the options and of the fault modes;
// numbers are read independent of the locale.
#include "sim_options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <functional>

namespace sim {

namespace {

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct NamedModel {
  const char* name;
  ModelKind kind;
};

constexpr NamedModel kModels[] = {
    {"bandpass", ModelKind::Bandpass}, {"flat", ModelKind::Flat}, {"echo", ModelKind::Echo}};

// The fault modes of --fault, in the order --help lists them: a new mode is one line here.
struct NamedFault {
  const char* name;
  FaultKind kind;
  const char* help;
};

constexpr NamedFault kFaults[] = {
    {"none", FaultKind::None, "answers every frame (default)"},
    {"silent", FaultKind::Silent, "no reply"},
    {"drop", FaultKind::Drop, "no reply to one frame (the one after --fault-after frames), then replies again"},
    {"nul", FaultKind::Nul, "a NUL before the reply"},
    {"stray", FaultKind::Stray, "stray bytes before the reply"},
    {"late", FaultKind::Late, "replies after --delay-ms"},
    {"bit7", FaultKind::Bit7, "bit 7 set on every reply byte"},
    {"lower", FaultKind::Lower, "lower-case digits"},
    {"hangup", FaultKind::Hangup,
     "closes the line once instead of replying, then opens a new one: its path is "
     "printed as a new line and --link moves to it"},
    {"talk", FaultKind::Talk,
     "another device: sends text without a start marker without pause, as fast as the "
     "line takes it, and answers no frame"},
};

// Takes an option's value into the options; false when the value is not one the option accepts.
using Apply = std::function<bool(const std::string& value, SimOptions& options)>;

struct ValueOption {
  const char* name;
  const char* valueName;
  const char* help;
  Apply apply;
};

// A whole number of at least `minimum` into the field `field` gives.
Apply Whole(int& (*field)(SimOptions&), int minimum) {
  return [field, minimum](const std::string& value, SimOptions& options) {
    const auto number = ParseNumber<int>(value);
    if (!number || *number < minimum) return false;
    field(options) = *number;
    return true;
  };
}

const std::vector<ValueOption>& ValueOptions() {
  static const std::vector<ValueOption> options{
      {"model", "bandpass|flat|echo", "response (default bandpass: 10.7 MHz IF filter; echo: reply value = kHz)",
       [](const std::string& value, SimOptions& o) {
         for (const NamedModel& model : kModels)
           if (value == model.name) {
             o.model.kind = model.kind;
             return true;
           }
         return false;
       }},
      {"level", "DB", "level of the flat model (default 0)",
       [](const std::string& value, SimOptions& o) {
         const auto level = ParseNumber<double>(value);
         if (!level || !std::isfinite(*level)) return false;
         o.model.levelDb = *level;
         return true;
       }},
      {"noise", "DB", "peak of the uniform level noise (default 0.2 for bandpass, else 0)",
       [](const std::string& value, SimOptions& o) {
         const auto noise = ParseNumber<double>(value);
         if (!noise || !std::isfinite(*noise) || *noise < 0) return false;
         o.model.noiseDb = *noise;
         return true;
       }},
      {"seed", "N", "noise seed (default 1)",
       [](const std::string& value, SimOptions& o) {
         const auto seed = ParseNumber<std::uint32_t>(value);
         if (!seed) return false;
         o.model.seed = *seed;
         return true;
       }},
      {"baud", "N",
       "pace the line as 7E1 at N baud: frames take their time to come in, replies to go out "
       "(default: unpaced)",
       Whole([](SimOptions& o) -> int& { return o.baud; }, 0)},
      {"log", "FILE", "write the nine characters of every received frame, one per line",
       [](const std::string& value, SimOptions& o) {
         o.logPath = value;
         return true;
       }},
      {"link", "PATH", "make PATH a symlink to the device (moved to the new one after a hang-up)",
       [](const std::string& value, SimOptions& o) {
         o.linkPath = value;
         return true;
       }},
      {"fault", "MODE", "the fault to inject, one of the modes below",
       [](const std::string& value, SimOptions& o) {
         for (const NamedFault& fault : kFaults)
           if (value == fault.name) {
             o.fault.kind = fault.kind;
             return true;
           }
         return false;
       }},
      {"fault-after", "N", "frames answered normally before the fault starts (default 0)",
       Whole([](SimOptions& o) -> int& { return o.fault.after; }, 0)},
      {"delay-ms", "MS", "delay of the late replies (default 1000)",
       Whole([](SimOptions& o) -> int& { return o.fault.delayMs; }, 0)},
  };
  return options;
}

ParsedOptions Fail(const std::string& error) { return {std::nullopt, error}; }

}  // namespace

ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version("version", "");
  parser.addOption(help);
  parser.addOption(version);
  std::vector<QCommandLineOption> valueOptions;
  for (const ValueOption& option : ValueOptions()) {
    valueOptions.emplace_back(QString::fromLatin1(option.name), "", QString::fromLatin1(option.valueName));
    parser.addOption(valueOptions.back());
  }
  QStringList arguments{"quenrik-sim"};
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  if (!parser.parse(arguments)) return Fail(parser.errorText().toStdString());
  if (!parser.positionalArguments().isEmpty()) {
    return Fail("unexpected argument '" + parser.positionalArguments().front().toStdString() + "'");
  }
  SimOptions options;
  options.help = parser.isSet(help);
  options.version = parser.isSet(version);
  options.model.noiseDb = -1;  // not given
  for (std::size_t i = 0; i < valueOptions.size(); ++i) {
    if (!parser.isSet(valueOptions[i])) continue;
    const std::string value = parser.value(valueOptions[i]).toStdString();
    const ValueOption& option = ValueOptions()[i];
    if (!option.apply(value, options)) {
      return Fail(std::string("--") + option.name + ": '" + value + "' is not a valid value (" + option.valueName +
                  ")");
    }
  }
  // The filter's measurement shows a little noise unless told otherwise; a flat line stays exact.
  if (options.model.noiseDb < 0) options.model.noiseDb = options.model.kind == ModelKind::Bandpass ? 0.2 : 0.0;
  return {options, ""};
}

std::string SimUsage() {
  std::string text =
      "usage: quenrik-sim [options]\n"
      "Simulates the sweep instrument on a pseudo-terminal; the first line of output is its device path.\n"
      "Options take their value as --option VALUE or --option=VALUE.\n"
      "  -h, --help                   show this help and exit\n"
      "  --version                    show the version and exit\n";
  const auto line = [&text](const std::string& left, const std::string& help) {
    text += "  " + left + std::string(left.size() < 29 ? 29 - left.size() : 1, ' ') + help + "\n";
  };
  for (const ValueOption& option : ValueOptions())
    line(std::string("--") + option.name + " " + option.valueName, option.help);
  text += "Fault modes of --fault:\n";
  for (const NamedFault& fault : kFaults) line(std::string("  ") + fault.name, fault.help);
  text += "Ends on SIGTERM, SIGINT or SIGHUP.\n";
  return text;
}

}  // namespace sim
