// quenrik's command line on QCommandLineParser, read before QApplication so that it needs no display.
#include "app/window_command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace app {

namespace {

// Qt's options (QGuiApplication, QApplication, QCoreApplication and the X11 platform) that QApplication takes out of
// the command line, with a value or without. Qt reads them with one dash or two, the value as the next argument; only
// -style, -stylesheet and -qmljsdebugger also take "=value".
// clang-format off
const char* const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "display", "geometry", "title", "icon", "name", "visual", "style", "stylesheet", "qmljsdebugger"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "qdebug", "qdevel"};
// clang-format on
const QStringList kOptionsTakingEquals = {"style", "stylesheet", "qmljsdebugger"};

constexpr const char* kHelp =
    "Usage: quenrik [options] [FILE]\n"
    "Sweeps a frequency-response instrument on a serial port and draws the response.\n"
    "FILE, a measurement file (.dbf), is loaded once the window is up, as Load loads it.\n"
    "The port, range and folder come from quenrik.ini in the settings folder; see quenrik(1).\n\n"
    "Options:\n"
    "  -h, --help  Show this help and exit.\n"
    "  --version   Show the version and exit.\n"
    "Qt's own options are taken too, among them -platform NAME, -style NAME, -stylesheet FILE,\n"
    "-display HOST:SCREEN, -geometry WxH+X+Y, -reverse, -platformtheme NAME, -qwindowgeometry WxH+X+Y\n"
    "and -qwindowtitle TITLE; see quenrik(1).\n";

// "-platform=xcb": Qt would not read it, so the window would start on another platform than the one asked for.
QString EqualsFormQtIgnores(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == "--") break;
    if (!argument.startsWith('-') || !argument.contains('=')) continue;
    const QString name = argument.mid(argument.startsWith("--") ? 2 : 1).section('=', 0, 0);
    for (const char* option : kQtOptionsWithValue)
      if (name == option && !kOptionsTakingEquals.contains(name))
        return "-" + name + " takes its value as the next argument: -" + name + " " + argument.section('=', 1);
  }
  return {};
}

}  // namespace

WindowCommandLine ReadWindowCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  // "-platform xcb" is one option with its value, as Qt reads it, not the letters p, l, a, ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version("version", "");
  parser.addOptions({help, version});
  for (const char* name : kQtOptionsWithValue) parser.addOption(QCommandLineOption(name, "", "value"));
  for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(name, ""));
  QString error;
  if (!parser.parse(arguments)) {
    error = parser.errorText();
  } else if (parser.positionalArguments().size() > 1) {
    error = "unexpected argument '" + parser.positionalArguments()[1] + "': one file can be loaded";
  } else {
    error = EqualsFormQtIgnores(arguments);
  }
  if (!error.isEmpty()) {
    std::fprintf(stderr, "quenrik: %s\nTry 'quenrik --help' for more information.\n", qPrintable(error));
    return {2, {}};
  }
  if (parser.isSet(help)) {
    std::fputs(kHelp, stdout);
    return {0, {}};
  }
  if (parser.isSet(version)) {
    std::printf("quenrik %s\n", QUENRIK_VERSION);
    return {0, {}};
  }
  const QStringList files = parser.positionalArguments();
  return {std::nullopt, files.isEmpty() ? std::string() : files.front().toLocal8Bit().toStdString()};
}

}  // namespace app
