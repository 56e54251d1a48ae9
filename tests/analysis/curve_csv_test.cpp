// CSV rows and fixed-decimal texts (three decimals, a full stop, no minus sign on a zero) and the CSV text of a
// curve with and without a reference column.
#include <gtest/gtest.h>

#include <clocale>
#include <vector>

#include "analysis/curve_csv.h"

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

// The measured levels stay in the level column; the reference column interpolates inside the reference's span and
// holds its end levels outside it.
TEST(CurveCsv, CurveTextWithAndWithoutAReferenceColumn) {
  const std::vector<analysis::Point> curve{{10.0, -20}, {10.5, -3.25}, {11.0, -1.5}, {11.5, -30}};
  const std::vector<analysis::Point> reference{{10.4, -1}, {10.8, -2}};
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
       "1,11.000,-1.500\n"
       "1,11.500,-30.000\n"},
      {"a reference narrower than the curve", curve, reference,
       "sweep,frequency_mhz,level_db,reference_db\n"
       "1,10.000,-20.000,-1.000\n"
       "1,10.500,-3.250,-1.250\n"
       "1,11.000,-1.500,-2.000\n"
       "1,11.500,-30.000,-2.000\n"},
      {"an empty curve", none, none, "sweep,frequency_mhz,level_db\n"},
      {"an empty curve with a reference", none, reference, "sweep,frequency_mhz,level_db,reference_db\n"},
  };
  for (const auto& row : cases) EXPECT_EQ(analysis::CurveCsvText(row.points, row.reference), row.text) << row.name;
}

}  // namespace
