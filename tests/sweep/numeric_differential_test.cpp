// The portable numeric rules against x87 long double, bit for bit: every worked number, both exhaustive sets and a
// fixed-seed slice of random cases (the full random run is the numeric_rules_differential tool).
#include <gtest/gtest.h>

#include "numeric_differential.h"

#ifdef QUENRIK_X87_REFERENCE

namespace {

void ExpectNoDifference(const std::vector<numeric_differential::Tally>& tallies) {
  for (const auto& tally : tallies) {
    EXPECT_GT(tally.cases, 0u) << tally.formula;
    EXPECT_EQ(tally.differences, 0u) << tally.formula << ": " << tally.cases << " cases";
    for (const auto& what : tally.firstDifferences) ADD_FAILURE() << what;
  }
}

TEST(NumericDifferential, WorkedNumbersMatchX87) { ExpectNoDifference(numeric_differential::WorkedNumbers()); }

TEST(NumericDifferential, EveryLevelValueAndEveryKhzUpTo200000MatchX87) {
  ExpectNoDifference(numeric_differential::ExhaustiveCases());
}

TEST(NumericDifferential, FixedSeedRandomSliceMatchesX87) {
  ExpectNoDifference(numeric_differential::RandomCases(20261212, 1'000'000));
}

}  // namespace

#endif
