// The reference level between measured reference points, nothing outside the reference's span, and the difference
// that exists only where the reference was measured.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/reference_difference.h"

namespace {

using analysis::Point;

TEST(ReferenceDifference, LevelsOnlyWhereTheReferenceWasMeasured) {
  // A clamped duplicate at the end and a missing point (a stand-in level) inside.
  const std::vector<Point> reference{{1.0, -10}, {2.0, -20}, {2.5, -107.909, true}, {3.0, -40}, {3.0, -50}};
  const struct {
    double mhz;
    std::optional<double> level;
  } rows[] = {
      {1.0, -10},           // on the first point
      {1.5, -15},           // halfway between -10 and -20
      {2.5, -30},           // the missing point is skipped: halfway from -20 to -40
      {2.25, -25},          // a quarter of the way from -20 to -40
      {3.0, -50},           // on the duplicate frequency: the last of its points
      {0.5, std::nullopt},  // below the span
      {3.5, std::nullopt},  // above it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mhz);
    const auto level = analysis::ReferenceLevelAt(reference, row.mhz);
    ASSERT_EQ(level.has_value(), row.level.has_value());
    EXPECT_NEAR(level.value_or(0), row.level.value_or(0), 1e-12);
  }
  EXPECT_FALSE(analysis::ReferenceLevelAt({}, 1.0));
  const std::vector<Point> onlyMissing{{1.0, 0, true}, {2.0, 0, true}};
  EXPECT_FALSE(analysis::ReferenceLevelAt(onlyMissing, 1.5));

  // The difference keeps the points inside the span, their frequencies and missing marks.
  const std::vector<Point> curve{{0.5, -1}, {1.5, -10}, {2.25, -20, true}, {3.0, -45}, {3.5, -1}};
  const std::vector<Point> difference = analysis::DifferenceToReference(curve, reference);
  ASSERT_EQ(difference.size(), 3u);
  EXPECT_EQ(difference[0].mhz, 1.5);
  EXPECT_NEAR(difference[0].db, 5, 1e-12);
  EXPECT_TRUE(difference[1].missing);
  EXPECT_NEAR(difference[2].db, 5, 1e-12);
  EXPECT_EQ(analysis::DifferenceToReference(curve, {}).size(), curve.size());
}

}  // namespace
