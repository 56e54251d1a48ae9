// Printing: one landscape page named Chart1, the printer's orientation put back also after a failure, the message
// when there is no printer, and a print system that refuses the job (a private cupsd started by the test).
#include "ui/print_chart.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstring>
#include <QPrinter>

#include <gtest/gtest.h>

#include "chart_test_support.h"
#include "pdf_printers.h"
#include "pdf_summary.h"
#include "temp_folder.h"
#include "common/app_error.h"
#include "ui/print_factory.h"

using namespace test_support;

namespace {

class NoPrinters : public ui::PrinterFactory {
 public:
  QPrinter* DefaultPrinter() override { return nullptr; }
};

// A printed PDF file: its pages and size, and whether the document is titled Chart1.
struct PrintedPdf : PdfSummary {
  bool titledChart1 = false;
};

PrintedPdf Summarise(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray pdf = file.readAll();
  PrintedPdf summary{SummarisePdf(pdf)};
  // The job name is the document title, written in UTF-16.
  const QByteArray utf16Title("\xFE\xFF\0C\0h\0a\0r\0t\0"
                              "1",
                              14);
  summary.titledChart1 = pdf.contains("/Title (" + utf16Title + ")") || pdf.contains("/Title (Chart1)");
  return summary;
}

class PrintChartTest : public ::testing::Test {
 protected:
  PrintChartTest() : model_(ModelWithAxes(10, 20, -90, 5)), view_(model_) {
    model_.SetTitleFromName("Test");
    for (int i = 0; i <= 100; ++i) model_.AddPoint(10 + i * 0.1, -40 + (i % 20));
    view_.resize(706, 500);
  }

  TempFolder folder_;
  chart::ChartModel model_;
  ui::ChartView view_;
};

TEST_F(PrintChartTest, OneLandscapePageAndTheOrientationPutBack) {
  for (const QPageLayout::Orientation before : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    const QString path =
        QString::fromStdString(folder_.File(before == QPageLayout::Portrait ? "portrait.pdf" : "landscape.pdf"));
    PdfPrinters printers(path, before);
    ui::PrintChart(view_, printers);
    EXPECT_EQ(printers.Orientation(), before);
    const PrintedPdf pdf = Summarise(path);
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_GT(pdf.mediaWidth, pdf.mediaHeight);
    EXPECT_GT(pdf.mediaHeight, 0);
    EXPECT_TRUE(pdf.titledChart1);
  }
}

TEST_F(PrintChartTest, AFailingPrintRaisesAndStillPutsTheOrientationBack) {
  PdfPrinters printers(QString::fromStdString(folder_.File("no such folder/chart.pdf")), QPageLayout::Portrait);
  try {
    ui::PrintChart(view_, printers);
    FAIL() << "a printer that cannot start the job must raise";
  } catch (const common::AppError& error) {
    EXPECT_STREQ(error.what(), "The printer did not accept the print job");
  }
  EXPECT_EQ(printers.Orientation(), QPageLayout::Portrait);
}

TEST_F(PrintChartTest, WithoutADefaultPrinterTheMessageSaysSo) {
  NoPrinters printers;
  try {
    ui::PrintChart(view_, printers);
    FAIL() << "printing without a printer must raise";
  } catch (const common::AppError& error) {
    EXPECT_STREQ(error.what(), "There is no default printer currently selected");
  }
}

// A cupsd of the test's own: its configuration, spool and logs in a temporary folder, reached through a local
// socket there, so it touches neither the system's print queues nor any port. Its one backend, "keep", stores each
// job as it arrives (the document Qt submitted) beside the job's options, so the test sees what would be printed.
class PrivateCups {
 public:
  PrivateCups() {
    if (::access("/usr/sbin/cupsd", X_OK) != 0) {
      problem_ = "cupsd is not installed";
      return;
    }
    const QString root = QString::fromStdString(folder_.Path().string());
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "bin/backend", "jobs"}) QDir(root).mkpath(sub);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(root + "/jobs", QFile::Permissions(0x7777));
    for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
      QFile::link(QString("/usr/lib/cups/") + sub, root + "/bin/" + sub);
    WriteText("bin/backend/keep",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct keep \"Unknown\" \"Keeps each job\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#keep:}\"\n"
              "printf '%s' \"$5\" > \"$out/job-$1.options\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$out/job-$1.tmp\" && mv \"$out/job-$1.tmp\" "
              "\"$out/job-$1.pdf\"\n");
    QFile::setPermissions(root + "/bin/backend/keep", QFile::Permissions(0x7755));
    WriteText("cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                                     "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " +
                                     root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                                     "/log/page_log\nServerBin " + root + "/bin\nDataDir /usr/share/cups\n");
    WriteText("cupsd.conf", "Listen " + Socket() +
                                "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root + "/cupsd.conf").toLocal8Bit().constData(), "-s",
              (root + "/cups-files.conf").toLocal8Bit().constData(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    QElapsedTimer waited;
    waited.start();
    while (!Answers() && waited.elapsed() < 5000 && !Exited()) QThread::msleep(20);
    if (!Answers()) problem_ = "cupsd did not start: " + Log().right(300).toStdString();
  }
  ~PrivateCups() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (!Exited() && waited.elapsed() < 3000) QThread::msleep(20);
    if (!Exited()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty when the server runs; else why not, for the skip message.
  const std::string& Problem() const { return problem_; }
  QString Socket() const { return QString::fromStdString(folder_.File("cups.sock")); }
  QString JobFolder() const { return QString::fromStdString(folder_.File("jobs")); }

  // Runs a CUPS administration command (lpadmin, cupsreject, ...) against this server; true when it succeeded. They
  // live in /usr/sbin, which an ordinary user's PATH often lacks.
  bool Admin(const QString& command) const {
    const QString line = "CUPS_SERVER='" + Socket() + "' PATH=\"$PATH:/usr/sbin:/sbin\" timeout 10 " + command +
                         " >/dev/null 2>&1";
    return std::system(line.toLocal8Bit().constData()) == 0;
  }

  // The job files the backend has written, waiting up to timeoutMs for at least `count` of them.
  QStringList Jobs(int count, int timeoutMs) const {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const QStringList jobs = QDir(JobFolder()).entryList({"job-*.pdf"}, QDir::Files, QDir::Name);
      if (jobs.size() >= count || waited.elapsed() > timeoutMs) return jobs;
      QThread::msleep(20);
    }
  }

 private:
  void WriteText(const QString& name, const QString& text) const {
    QFile file(QString::fromStdString(folder_.File(name.toStdString())));
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }
  QString Log() const {
    QFile file(QString::fromStdString(folder_.File("log/error_log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  bool Answers() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = Socket().toLocal8Bit();
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }
  bool Exited() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }

  TempFolder folder_;
  pid_t pid_ = -1;
  std::string problem_;
};

// The print tests against the private server; the system's default printer is then this server's queue "quenrik".
class CupsPrintTest : public PrintChartTest {
 protected:
  static void SetUpTestSuite() {
    cups_ = new PrivateCups;
    if (!cups_->Problem().empty()) return;
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
    ::setenv("CUPS_SERVER", cups_->Socket().toLocal8Bit().constData(), 1);
    cupsSetServer(cups_->Socket().toLocal8Bit().constData());
    queueReady_ = cups_->Admin("lpadmin -p quenrik -E -v keep:" + cups_->JobFolder()) &&
                  cups_->Admin("lpadmin -d quenrik");
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->Problem().empty()) GTEST_SKIP() << "no private print server: " << cups_->Problem();
    ASSERT_TRUE(queueReady_) << "lpadmin could not set up the queue";
    ASSERT_TRUE(cups_->Admin("cupsaccept quenrik") && cups_->Admin("cupsenable quenrik"));
  }

  // Prints through the system's printers; the error's text, or "printed".
  std::string Print() {
    try {
      ui::PrintChart(view_, printers_);
    } catch (const common::AppError& error) {
      return error.what();
    }
    return "printed";
  }

  static PrivateCups* cups_;
  static bool queueReady_;
  ui::SystemPrinterFactory printers_;
};

PrivateCups* CupsPrintTest::cups_ = nullptr;
bool CupsPrintTest::queueReady_ = false;

TEST_F(CupsPrintTest, AnAcceptingQueueGetsOneLandscapePage) {
  const int before = static_cast<int>(cups_->Jobs(0, 0).size());
  EXPECT_EQ(Print(), "printed");
  const QStringList jobs = cups_->Jobs(before + 1, 10000);
  ASSERT_EQ(jobs.size(), before + 1);
  const QString job = QDir(cups_->JobFolder()).filePath(jobs.last());
  const PrintedPdf pdf = Summarise(job);
  EXPECT_EQ(pdf.pages, 1);
  QFile options(QString(job).replace(".pdf", ".options"));
  ASSERT_TRUE(options.open(QIODevice::ReadOnly));
  const QString optionText = QString::fromUtf8(options.readAll());
  // Landscape either in the page itself or as the job's orientation (4 is landscape).
  EXPECT_TRUE(pdf.mediaWidth > pdf.mediaHeight || optionText.contains("landscape") ||
              optionText.contains("orientation-requested=4"))
      << "media " << pdf.mediaWidth << " x " << pdf.mediaHeight << ", options " << optionText.toStdString();
}

TEST_F(CupsPrintTest, AQueueThatRejectsJobsIsReported) {
  ASSERT_TRUE(cups_->Admin("cupsreject quenrik"));
  const int before = static_cast<int>(cups_->Jobs(0, 0).size());
  const QPageLayout::Orientation orientation = printers_.DefaultPrinter()->pageLayout().orientation();
  const std::string shown = Print();
  EXPECT_EQ(shown.rfind("The printer did not accept the print job", 0), 0u) << shown;
  EXPECT_EQ(printers_.DefaultPrinter()->pageLayout().orientation(), orientation);
  EXPECT_EQ(cups_->Jobs(before + 1, 500).size(), before);
}

// The queue takes jobs when asked, but refuses this one when it arrives (the user's quota is used up): the print
// system's own message is shown.
TEST_F(CupsPrintTest, AJobTheQueueRefusesOnArrivalIsReported) {
  ASSERT_TRUE(cups_->Admin("lpadmin -p quenrik -o job-quota-period=604800 -o job-k-limit=1"));
  const QString filler = cups_->JobFolder() + "/../filler.txt";
  QFile file(filler);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  // Uses up the quota, unless the jobs of earlier tests already did (then the queue refuses this one).
  const int existing = static_cast<int>(cups_->Jobs(0, 0).size());
  const bool fillerTaken = cups_->Admin("lp -d quenrik '" + filler + "'");
  const int before = static_cast<int>(cups_->Jobs(existing + (fillerTaken ? 1 : 0), 10000).size());
  const std::string shown = Print();
  ASSERT_TRUE(cups_->Admin("lpadmin -p quenrik -o job-quota-period=0 -o job-k-limit=0"));
  EXPECT_NE(shown, "printed");
  EXPECT_EQ(shown.rfind("The printer did not accept the print job", 0), std::string::npos)
      << "the queue took jobs; the refusal came with the job: " << shown;
  EXPECT_EQ(cups_->Jobs(before + 1, 500).size(), before);
}

TEST_F(CupsPrintTest, AStoppedQueueIsReported) {
  ASSERT_TRUE(cups_->Admin("cupsdisable quenrik"));
  const std::string shown = Print();
  EXPECT_EQ(shown.rfind("The printer did not accept the print job", 0), 0u) << shown;
}

}  // namespace
