// The chart's exports: the picture is the chart as shown (a PNG at the widget's size, a PDF of one page), the widget
// paints on correctly afterwards, the CSV file holds the curve's CSV text, a write that fails raises Save's message
// and leaves no file, or the earlier file, behind, a link to nothing is written through, and the caller's keepGoing
// is asked while a write waits.
#include "ui/chart_export.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "pdf_summary.h"
#include "privileges.h"
#include "stalled_fifo.h"
#include "temp_folder.h"
#include "analysis/curve_csv.h"
#include "common/app_error.h"

using namespace test_support;

namespace {

const QSize kChartSize(706, 500);
const QRgb kGreen = qRgb(0, 128, 0);

const std::vector<analysis::Point> kCurve{{10.0, -60}, {12.5, -20.5}, {15.0, -3}, {17.5, -21.25}, {20.0, -61}};
const std::vector<analysis::Point> kReference{{11.0, -1}, {19.0, -2}};

bool ShowsGreen(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == kGreen) return true;
  return false;
}

class ChartExportTest : public ::testing::Test {
 protected:
  ChartExportTest() : model_(ModelWithAxes(10, 25, -90, 5)), view_(model_) {
    model_.SetTitleFromName("Export");
    for (const analysis::Point& point : kCurve) model_.AddPoint(point.mhz, point.db);
    view_.resize(kChartSize);
    ShowExposed(view_);
  }

  TempFolder folder_;
  chart::ChartModel model_;
  ui::ChartView view_;
};

// The picture is what the widget shows, pixel for pixel. Saving a PNG and a PDF leaves the widget laid out for its own
// size, so points added afterwards (inside the plot area, where a layout for another size would move them) are drawn
// onto the kept picture exactly as a fresh widget draws the whole chart.
TEST_F(ChartExportTest, PngIsTheChartAsShownAndTheWidgetPaintsOnAfterIt) {
  const QImage shown = Rendered(view_);
  const std::string path = folder_.File("chart.png");
  ui::SaveChartPicture(view_, path);

  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(path), "PNG"));
  EXPECT_EQ(picture.size(), kChartSize);
  EXPECT_TRUE(ShowsGreen(picture));
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), shown);

  ui::SaveChartPicture(view_, folder_.File("chart.pdf"));
  EXPECT_EQ(Rendered(view_), shown);
  model_.AddPoint(22.5, -30);
  model_.AddPoint(24, -80);
  view_.Refresh();
  view_.repaint();
  ui::ChartView fresh(model_);
  fresh.resize(kChartSize);
  ShowExposed(fresh);
  EXPECT_EQ(Rendered(view_), Rendered(fresh));
}

// ".pdf" in any case gives a PDF of one page of the widget's size in points; any other name a PNG.
TEST_F(ChartExportTest, TheNameChoosesPdfOrPng) {
  const struct {
    const char* name;
    bool pdf;
  } names[] = {{"chart.pdf", true},  {"CHART.PDF", true}, {"chart.Pdf", true},
               {"chart.png", false}, {"chart", false},    {"chart.pdf.png", false}};
  for (const auto& row : names) {
    const std::string path = folder_.File(row.name);
    ui::SaveChartPicture(view_, path);
    const QByteArray bytes = QByteArray::fromStdString(ReadWholeFile(path));
    if (row.pdf) {
      ASSERT_TRUE(bytes.startsWith("%PDF-")) << row.name;
      const PdfSummary pdf = SummarisePdf(bytes);
      EXPECT_EQ(pdf.pages, 1) << row.name;
      EXPECT_DOUBLE_EQ(pdf.mediaWidth, kChartSize.width()) << row.name;
      EXPECT_DOUBLE_EQ(pdf.mediaHeight, kChartSize.height()) << row.name;
    } else {
      EXPECT_EQ(QImage::fromData(bytes, "PNG").size(), kChartSize) << row.name;
    }
  }
}

TEST_F(ChartExportTest, CsvFileHoldsTheCurvesCsvTextOverAnEarlierFile) {
  const std::string path = folder_.File("curve.csv");
  WriteWholeFile(path, "an earlier, longer file that the export replaces as a whole\n");
  ui::ExportCurveCsv(path, kCurve, kReference);
  EXPECT_EQ(ReadWholeFile(path), analysis::CurveCsvText(kCurve, kReference));
}

// A name in a missing folder, or a folder: Save's message naming the file, and nothing written anywhere.
TEST_F(ChartExportTest, ANameThatCannotBeWrittenIsReportedAndLeavesNothing) {
  std::filesystem::create_directory(folder_.Path() / "a folder");
  const struct {
    const char* name;
    const char* reason;
  } targets[] = {{"no such folder/chart", "no file can be created in its folder"}, {"a folder", "it is a folder"}};
  const struct {
    const char* kind;
    const char* extension;
    std::function<void(ui::ChartView&, const std::string&)> write;
  } exports[] = {
      {"PNG", ".png", [](ui::ChartView& view, const std::string& path) { ui::SaveChartPicture(view, path); }},
      {"PDF", ".pdf", [](ui::ChartView& view, const std::string& path) { ui::SaveChartPicture(view, path); }},
      {"CSV", ".csv", [](ui::ChartView&, const std::string& path) { ui::ExportCurveCsv(path, kCurve, {}); }},
  };
  for (const auto& target : targets) {
    for (const auto& format : exports) {
      const bool folder = std::string(target.name) == "a folder";
      const std::string path = folder_.File(target.name) + (folder ? "" : format.extension);
      try {
        format.write(view_, path);
        ADD_FAILURE() << format.kind << " to " << path << " must raise";
      } catch (const common::AppError& error) {
        EXPECT_EQ(error.what(), "Can't save '" + path + "': " + target.reason) << format.kind;
      }
      EXPECT_EQ(folder_.Names(), std::set<std::string>{"a folder"}) << format.kind << " to " << target.name;
      EXPECT_TRUE(FileNames(folder_.Path() / "a folder").empty()) << format.kind << " to " << target.name;
    }
  }
}

// A chart of no size gives no picture at all, rather than an empty PNG or a blank page of some other size.
TEST_F(ChartExportTest, AChartOfNoSizeIsRefused) {
  view_.resize(0, 0);
  for (const char* name : {"chart.png", "chart.pdf"}) {
    const std::string path = folder_.File(name);
    try {
      ui::SaveChartPicture(view_, path);
      ADD_FAILURE() << name << " must raise";
    } catch (const common::AppError& error) {
      EXPECT_EQ(error.what(), "Can't save '" + path + "': the picture could not be drawn");
    }
  }
  EXPECT_TRUE(folder_.Names().empty());
}

// A picture that does not fit on the disk (a file-size limit in a child process) is reported, and the earlier file
// stays byte for byte: no half-written picture over it and no hidden file beside it.
TEST_F(ChartExportTest, AFailedWriteKeepsTheEarlierFile) {
  const std::string path = folder_.File("earlier.png");
  const std::string earlier = "the earlier picture";
  WriteWholeFile(path, earlier);
  const int status = RunInChild(
      [&] {
        try {
          ui::SaveChartPicture(view_, path);
        } catch (const common::AppError& error) {
          return error.what() == "Can't save '" + path + "': writing the file failed (is the disk full?)" ? 0 : 2;
        }
        return 1;
      },
      [] { return LimitFileSize(1024); });
  EXPECT_EQ(status, 0) << "1: the picture was written; 2: another message";
  EXPECT_EQ(ReadWholeFile(path), earlier);
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"earlier.png"});
}

// Each export writes through a symbolic link to a name that does not exist yet: the file is created beside the link,
// which stays a link; and each asks the caller's keepGoing while its reader takes nothing, a "no" ending it with
// Save's message.
TEST_F(ChartExportTest, EachExportWritesThroughALinkToNothingAndAsksKeepGoing) {
  const struct {
    const char* kind;
    const char* extension;
    std::function<void(ui::ChartView&, const std::string&, const storage::safe_write::KeepGoing&)> write;
  } exports[] = {
      {"PNG", ".png",
       [](ui::ChartView& view, const std::string& path, const auto& keepGoing) {
         ui::SaveChartPicture(view, path, keepGoing);
       }},
      {"PDF", ".pdf",
       [](ui::ChartView& view, const std::string& path, const auto& keepGoing) {
         ui::SaveChartPicture(view, path, keepGoing);
       }},
      {"CSV", ".csv",
       [](ui::ChartView&, const std::string& path, const auto& keepGoing) {
         ui::ExportCurveCsv(path, kCurve, {}, keepGoing);
       }},
  };
  for (const auto& format : exports) {
    const std::string link = folder_.File(std::string("link") + format.extension);
    const std::string file = std::string("file") + format.extension;
    std::filesystem::create_symlink(file, link);
    format.write(view_, link, {});
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << format.kind;
    EXPECT_FALSE(ReadWholeFile(folder_.File(file)).empty()) << format.kind;

    StalledFifo fifo(folder_.File(std::string("fifo") + format.extension));
    int asked = 0;
    try {
      format.write(view_, fifo.Path(), [&] { return ++asked < 2; });
      ADD_FAILURE() << format.kind << " into a full FIFO must raise";
    } catch (const common::AppError& error) {
      EXPECT_EQ(error.what(), "Can't save '" + fifo.Path() + "': the save was stopped before it was finished")
          << format.kind;
    }
    EXPECT_EQ(asked, 2) << format.kind;
  }
}

}  // namespace
