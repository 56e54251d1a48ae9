// CSV rows and fixed-decimal texts (three decimals, a full stop, no minus sign on a zero), the CSV text of a curve
// with and without a reference column, and reading that text back.
#include <gtest/gtest.h>

#include <clocale>
#include <vector>

#include "analysis/curve_csv.h"
#include "common/app_error.h"

namespace {

TEST(CurveCsv, RowsWithThreeDecimalsAndAFullStopInAnyLocale) {
  // A locale with a decimal comma must not change the text (installed by locales on the test machines; where it is
  // missing the C locale stays and the check still holds).
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before ? before : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    int sweep;
    analysis::Point point;
    const char* row;
  } rows[] = {
      {1, {10.695, -12.261}, "1,10.695,-12.261"},
      {2, {150, 0}, "2,150.000,0.000"},
      {1, {0.1, -0.0004}, "1,0.100,0.000"},
      {12, {10.7, -107.909}, "12,10.700,-107.909"},
  };
  for (const auto& row : rows) EXPECT_EQ(analysis::CsvRow(row.sweep, row.point), row.row);
  EXPECT_EQ(analysis::FixedText(std::nullopt, 3), "not_reached");
  EXPECT_EQ(analysis::FixedText(1e300, 1).size(), 303u);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The measured levels stay in the level column, a missing point's cell is empty; the reference column interpolates
// inside the reference's span and is empty outside it: no level is made up where the reference was not measured.
TEST(CurveCsv, CurveTextWithAndWithoutAReferenceColumn) {
  const std::vector<analysis::Point> curve{
      {10.0, -20}, {10.5, -3.25}, {10.6, -107.909, true}, {11.0, -1.5}, {11.5, -30}};
  const std::vector<analysis::Point> reference{{10.8, -2}, {10.4, -1}};
  const std::vector<analysis::Point> none;
  const struct {
    const char* name;
    const std::vector<analysis::Point>& points;
    const std::vector<analysis::Point>& reference;
    const char* text;
  } cases[] = {
      {"no reference", curve, none,
       "sweep,frequency_mhz,level_db\n"
       "1,10.000,-20.000\n"
       "1,10.500,-3.250\n"
       "1,10.600,\n"
       "1,11.000,-1.500\n"
       "1,11.500,-30.000\n"},
      {"a reference narrower than the curve", curve, reference,
       "sweep,frequency_mhz,level_db,reference_db\n"
       "1,10.000,-20.000,\n"
       "1,10.500,-3.250,-1.250\n"
       "1,10.600,,-1.500\n"
       "1,11.000,-1.500,\n"
       "1,11.500,-30.000,\n"},
      {"an empty curve", none, none, "sweep,frequency_mhz,level_db\n"},
      {"an empty curve with a reference", none, reference, "sweep,frequency_mhz,level_db,reference_db\n"},
  };
  for (const auto& row : cases) EXPECT_EQ(analysis::CurveCsvText(row.points, row.reference), row.text) << row.name;
}

// The export read back: the points (an empty level is a missing point), the reference cells that hold a level, and
// the levels' resolution: whole dB when every level is whole, as in a converted measurement file.
TEST(CurveCsv, TheExportReadsBack) {
  const std::vector<analysis::Point> curve{{10.0, -20.061}, {10.5, -3.25}, {10.6, 0, true}, {11.0, -1.5}};
  const std::vector<analysis::Point> reference{{10.4, -1}, {10.8, -2}};
  const analysis::CsvCurve read = analysis::ReadCurveCsv(analysis::CurveCsvText(curve, reference));
  ASSERT_EQ(read.points.size(), 4u);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    EXPECT_EQ(read.points[i].mhz, curve[i].mhz) << i;
    EXPECT_EQ(read.points[i].db, curve[i].db) << i;
    EXPECT_EQ(read.points[i].missing, curve[i].missing) << i;
  }
  ASSERT_EQ(read.reference.size(), 2u);  // only 10.5 and 10.6 lie in the reference's span
  EXPECT_EQ(read.reference[0].mhz, 10.5);
  EXPECT_EQ(read.reference[0].db, -1.25);
  EXPECT_EQ(read.resolution.stepDb, analysis::kLiveLevels.stepDb);
  EXPECT_EQ(read.referenceResolution.stepDb, analysis::kLiveLevels.stepDb);

  // The console's CSV of several sweeps: the last one; whole-dB levels, Windows line ends and blanks are fine.
  const analysis::CsvCurve last = analysis::ReadCurveCsv("sweep,frequency_mhz,level_db\r\n1,10.000,-3.000\r\n1,10.100,-"
                                                         "9.000\r\n\r\n2,10.000, -4.000\r\n2,10.100,-8.000\r\n");
  ASSERT_EQ(last.points.size(), 2u);
  EXPECT_EQ(last.points[0].db, -4);
  EXPECT_EQ(last.resolution.rounding, analysis::LevelRounding::TowardZero);
  EXPECT_TRUE(last.reference.empty());
}

TEST(CurveCsv, AMalformedTextSaysWhereAndWhat) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "The CSV text is empty: it has no header line"},
      {"\n\n", "The CSV text is empty: it has no header line"},
      {"frequency,level\n1,2\n",
       "CSV line 1: the header is not 'sweep,frequency_mhz,level_db' (with an optional ',reference_db')"},
      {"sweep,frequency_mhz,level_db\n", "The CSV text holds no points"},
      {"sweep,frequency_mhz,level_db\n1,10.0\n", "CSV line 2: 3 fields expected, 2 found"},
      {"sweep,frequency_mhz,level_db\n1,10.0,-3,4\n", "CSV line 2: 3 fields expected, 4 found"},
      {"sweep,frequency_mhz,level_db,reference_db\n1,10.0,-3\n", "CSV line 2: 4 fields expected, 3 found"},
      {"sweep,frequency_mhz,level_db\n0,10.0,-3\n", "CSV line 2: sweep '0' is not a whole number above 0"},
      {"sweep,frequency_mhz,level_db\nx,10.0,-3\n", "CSV line 2: sweep 'x' is not a whole number above 0"},
      {"sweep,frequency_mhz,level_db\n1,10.0,-3\n1,10,5,-3\n", "CSV line 3: 3 fields expected, 4 found"},
      {"sweep,frequency_mhz,level_db\n1,,-3\n", "CSV line 2: frequency '' is not a number"},
      {"sweep,frequency_mhz,level_db\n1,10.0,-3 dB\n", "CSV line 2: level '-3 dB' is not a number"},
      {"sweep,frequency_mhz,level_db\n1,nan,-3\n", "CSV line 2: frequency 'nan' is not a number"},
      {"sweep,frequency_mhz,level_db\n1,10.0,inf\n", "CSV line 2: level 'inf' is not a number"},
      {"sweep,frequency_mhz,level_db,reference_db\n1,10.0,-3,x\n", "CSV line 2: reference level 'x' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      analysis::ReadCurveCsv(c.text);
      ADD_FAILURE() << "no error";
    } catch (const common::AppError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
