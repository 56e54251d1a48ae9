// --help and --version of quenrik on QCommandLineParser, printed without a display.
#include "app/window_command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace app {

std::optional<int> AnswerWindowCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version("version", "");
  parser.addOptions({help, version});
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString error = parser.errorText().isEmpty()
                              ? "unexpected argument '" + parser.positionalArguments().constFirst() + "'"
                              : parser.errorText();
    std::fprintf(stderr, "quenrik: %s\nTry 'quenrik --help' for more information.\n", qPrintable(error));
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs("Usage: quenrik [--help] [--version]\n"
               "Sweeps a frequency-response instrument on a serial port and draws the response.\n"
               "The port, range and folder come from quenrik.ini in the settings folder; see quenrik(1).\n\n"
               "Options:\n"
               "  -h, --help  Show this help and exit.\n"
               "  --version   Show the version and exit.\n",
               stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("quenrik %s\n", QUENRIK_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace app
