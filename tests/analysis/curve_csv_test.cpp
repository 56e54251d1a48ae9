// CSV rows and fixed-decimal texts: three decimals, a full stop, no minus sign on a zero.
#include <gtest/gtest.h>

#include <clocale>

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

}  // namespace
