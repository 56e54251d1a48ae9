// The numeric rules: truncation toward zero, 64-bit-significand kHz values, levels, point counts and frequencies.
#include "sweep/numeric_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sweep/point_text.h"
#include "sweep/settle_delay.h"

using namespace sweep::numeric_rules;

TEST(NumericRules, WholeDbTruncatesTowardZero) {
  const struct {
    double level;
    std::int32_t whole;
  } rows[] = {{-1.037, -1}, {-0.976, 0}, {-0.061, 0}, {0.061, 0}, {141.886, 141}, {-107.909, -107}};
  for (const auto& row : rows) EXPECT_EQ(WholeDb(row.level), row.whole) << row.level;
}

TEST(NumericRules, KhzValueCarriesA64BitSignificand) {
  const struct {
    double megahertz;
    std::int32_t khz;
  } rows[] = {{10.695, 10695},
              {10.6955, 10695},  // double precision would give 10696
              {10.6965, 10697},
              {0.0005, 1},
              {150, 150000},
              {-1.0, -999},  // -999.5 truncates toward zero
              {10.799999999999999, 10800},
              {0, 0}};
  for (const auto& row : rows) EXPECT_EQ(KhzValue(row.megahertz), row.khz) << row.megahertz;
}

TEST(NumericRules, ConversionsOutsideInt32HaveDefinedResults) {
  EXPECT_EQ(KhzValue(2147483.6475), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(KhzValue(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(TruncToInt32(Extended::FromDouble(std::numeric_limits<double>::quiet_NaN())), 0);
  EXPECT_EQ(WholeDb(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

TEST(NumericRules, MegahertzFromKhzIsTheNearestDouble) {
  // The extended constant gives the double nearest to k / 1000 where k * 0.001 in double misses it.
  int doubleMisses = 0;
  for (std::int32_t k = -200000; k <= 200000; ++k) {
    const double nearest = static_cast<double>(k) / 1000.0;  // division is correctly rounded
    ASSERT_EQ(MegahertzFromKhz(k), nearest) << k;
    if (k * 0.001 != nearest) ++doubleMisses;
  }
  EXPECT_GT(doubleMisses, 10000);
}

TEST(NumericRules, LevelFromTheInstrumentValue) {
  const struct {
    std::int64_t value;
    double level;
  } rows[] = {{0x06E9, 0.0}, {0x0000, -107.909}, {0x0126, -89.975}, {0x0FFF, 141.886}};
  for (const auto& row : rows) EXPECT_NEAR(LevelFromValue(row.value), row.level, 1e-12) << row.value;
  EXPECT_EQ(sweep::LevelText(LevelFromValue(0)), "-107.9");
  EXPECT_EQ(sweep::LevelText(LevelFromValue(0x0FFF)), "141.9");
}

TEST(NumericRules, LevelConstantIsTheDouble0061) {
  // (value - 1769) * 0.061 with the double 0.061 (just below 0.061): these land just inside the half tenth, where
  // a 64-bit-significand 0.061 would show -21.4, 21.4 and -58.0.
  const struct {
    std::int64_t value;
    const char* text;
    std::int32_t whole;
  } rows[] = {{1419, "-21.3", -21}, {2119, "21.3", 21}, {819, "-57.9", -57}};
  for (const auto& row : rows) {
    EXPECT_EQ(sweep::LevelText(LevelFromValue(row.value)), row.text) << row.value;
    EXPECT_EQ(WholeDb(LevelFromValue(row.value)), row.whole) << row.value;
  }
}

TEST(NumericRules, PointCountQuotientIn64BitSignificand) {
  EXPECT_EQ(PointCount(0.1, 0.3, 0.1), 3);     // double precision: 4
  EXPECT_EQ(PointCount(1, 150, 0.01), 14901);  // double precision: 14902
  EXPECT_EQ(PointCount(10.6, 10.7, 0.1), 2);
  EXPECT_EQ(PointCount(5, 5, 0), 0);  // 0 / 0
}

// The rules are integer arithmetic, so the compiler evaluates them too: the same answers at compile time.
static_assert(PointCount(0.1, 0.3, 0.1) == 3 && PointCount(1, 150, 0.01) == 14901);
static_assert(KhzValue(10.6955) == 10695 && MegahertzFromKhz(10695) == 10.695);

TEST(NumericRules, WorkedPointCountsAndFrequencies) {
  const struct {
    double fmin, fmax, fstep;
    std::int32_t count;
  } rows[] = {{10.695, 10.705, 0.1, 2}, {10.6, 10.8, 0.1, 4},  {10.6, 10.7, 0.1, 2},
              {10.6, 10.8, 0.001, 202}, {10, 20, 1, 12},       {10, 20, 0.3, 35},
              {0.1, 0.3, 0.1, 3},       {1, 150, 0.01, 14901}, {5, 5, 1, 2},
              {10.705, 10.695, 0.1, 1}, {10.8, 10.6, 0.1, 0},  {20, 10, -1, 12},
              {1, 150, 0.001, 149001}};
  for (const auto& row : rows) {
    EXPECT_EQ(PointCount(row.fmin, row.fmax, row.fstep), row.count) << row.fmin << " " << row.fmax << " " << row.fstep;
  }
  EXPECT_EQ(PointFrequency(2, 10.6, 0.1), 10.799999999999999);  // not moved onto 10.8, sent as 10800 kHz
  EXPECT_EQ(KhzValue(PointFrequency(2, 10.6, 0.1)), 10800);
  EXPECT_EQ(PointFrequency(2, 0.1, 0.1), 0.30000000000000004);  // moved onto 0.3
  EXPECT_EQ(PointFrequency(14900, 1, 0.01), 150.0);             // lands on Fmax without being moved
  EXPECT_EQ(PointFrequency(3, 10.6, 0.1), 10.9);
  EXPECT_EQ(PointFrequency(11, 20, -1), 9.0);
  EXPECT_EQ(KhzValue(PointFrequency(200, 10.6, 0.001)), 10800);
  EXPECT_EQ(PointFrequency(33, 10, 0.3), 19.9);
}

TEST(NumericRules, ResultsBeyondTheDoubleRangeAndSpecialOperands) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(PointFrequency(2, 1e308, 1e308), kInf);  // rounded to double only when stored
  EXPECT_EQ(PointFrequency(2, -1e308, 1e308), 1e308);
  EXPECT_EQ(PointFrequency(1, 0x1p-1070, -0x1p-1073), 0x1.cp-1071);          // a subnormal, exact
  EXPECT_EQ(PointCount(1, 2, 0), std::numeric_limits<std::int32_t>::max());  // x / 0 = inf saturates
  EXPECT_EQ(PointCount(2, 1, 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(PointCount(1, kInf, 1), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(PointCount(kInf, kInf, 1), 0);              // inf - inf
  EXPECT_TRUE(std::isnan(PointFrequency(0, 1, kInf)));  // 0 * inf
  EXPECT_EQ(KhzValue(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(KhzValue(-kInf), std::numeric_limits<std::int32_t>::min());
}

TEST(PointText, FixedFormatsWithAFullStop) {
  EXPECT_EQ(sweep::FrequencyText(10.695), "     10.695");
  EXPECT_EQ(sweep::FrequencyText(10.799999999999999), "     10.800");
  EXPECT_EQ(sweep::LevelText(0), " 0.0");
  EXPECT_EQ(sweep::LevelText(-107.909), "-107.9");
  EXPECT_EQ(sweep::LevelText(-0.976), "-1.0");
}

TEST(SettleDelay, RunsEveryAddition) { EXPECT_EQ(sweep::SettleDelay(), 500000.0); }
