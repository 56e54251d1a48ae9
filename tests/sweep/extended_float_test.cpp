// The portable 64-bit-significand arithmetic on its own: rounding at 64 bits, rounding to double, special values.
#include "sweep/extended_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using sweep::numeric_rules::Extended;

namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }
Extended Power2(std::int32_t exponent) { return Extended::FromParts(false, exponent, std::uint64_t{1} << 63); }
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kMax = std::numeric_limits<double>::max();

TEST(ExtendedFloat, DoublesAndIntegersConvertExactly) {
  for (double d : {0.0, -0.0, 1.0, -0.1, 10.695, kMinSubnormal, -3 * kMinSubnormal, kMinNormal, kMax,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(Bits(Extended::FromDouble(d).ToDouble()), Bits(d)) << d;
  }
  const Extended most = Extended::FromInt(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(most.Significand(), 0xFFFFFFFFFFFFFFFEULL);
  EXPECT_EQ(most.Exponent(), 62);
  const Extended least = Extended::FromInt(std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(least.Negative());
  EXPECT_EQ(least.Significand(), 0x8000000000000000ULL);
  EXPECT_EQ(least.Exponent(), 63);
  EXPECT_EQ(Extended::FromDouble(kMinSubnormal).Exponent(), -1074);
}

TEST(ExtendedFloat, OperationsRoundOnceToNearestEvenAt64Bits) {
  const Extended two64 = Extended::FromInt(std::int64_t{1} << 62) * Extended::FromInt(4);
  const struct {
    const char* what;
    Extended result;
    std::int32_t exponent;
    std::uint64_t significand;
  } rows[] = {
      {"2^64 + 1, a tie, to even below", two64 + Extended::FromInt(1), 64, 0x8000000000000000ULL},
      {"2^64 + 3, a tie, to even above", two64 + Extended::FromInt(3), 64, 0x8000000000000002ULL},
      {"1 / 3", Extended::FromInt(1) / Extended::FromInt(3), -2, 0xAAAAAAAAAAAAAAABULL},
      {"2 / 3", Extended::FromInt(2) / Extended::FromInt(3), -1, 0xAAAAAAAAAAAAAAABULL},
      {"(2 - 2^-63)^2", Extended::FromParts(false, 0, ~0ULL) * Extended::FromParts(false, 0, ~0ULL), 1,
       0xFFFFFFFFFFFFFFFEULL},
      {"1 - 2^-65, a tie, to even", Extended::FromInt(1) - Power2(-65), 0, 0x8000000000000000ULL},
      {"1 - (2^-65 + 2^-128), past the tie",
       Extended::FromInt(1) - Extended::FromParts(false, -65, 0x8000000000000001ULL), -1, 0xFFFFFFFFFFFFFFFFULL},
      {"1 - 2^-200, the far operand as a sticky bit", Extended::FromInt(1) - Power2(-200), 0, 0x8000000000000000ULL},
      {"3 - 2, exact cancellation", Extended::FromInt(3) - Extended::FromInt(2), 0, 0x8000000000000000ULL},
      {"0.1 * 1000 + 0.5", Extended::FromDouble(0.1) * Extended::FromInt(1000) + Extended::FromDouble(0.5), 6,
       0xC900000000000320ULL},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.result.Exponent(), row.exponent) << row.what;
    EXPECT_EQ(row.result.Significand(), row.significand) << row.what;
  }
}

TEST(ExtendedFloat, RoundsToDoubleWithSubnormalsAndOverflow) {
  const Extended one = Extended::FromInt(1);
  const Extended half = Extended::FromDouble(0.5);
  const struct {
    const char* what;
    Extended value;
    double expected;
  } rows[] = {
      {"1 + 2^-53, a tie, to even", one + Power2(-53), 1.0},
      {"1 + 2^-53 + 2^-63, past the tie", one + Power2(-53) + Power2(-63), 1.0 + 0x1p-52},
      {"half the smallest subnormal, a tie, to zero", Extended::FromDouble(kMinSubnormal) * half, 0.0},
      {"three quarters of the smallest subnormal", Extended::FromDouble(kMinSubnormal) * Extended::FromDouble(0.75),
       kMinSubnormal},
      {"1.5 smallest subnormals, a tie, to even", Extended::FromDouble(kMinSubnormal) * Extended::FromDouble(1.5),
       2 * kMinSubnormal},
      {"a quarter of the smallest subnormal", Extended::FromDouble(kMinSubnormal) * Extended::FromDouble(0.25), 0.0},
      {"just below the smallest normal, up to it",
       Extended::FromDouble(kMinNormal) - Extended::FromDouble(kMinSubnormal) * half, kMinNormal},
      {"far below every subnormal", Power2(-1200), 0.0},
      {"the largest double plus half its unit, a tie, to infinity", Extended::FromDouble(kMax) + Power2(970),
       std::numeric_limits<double>::infinity()},
      {"the largest double plus a quarter unit", Extended::FromDouble(kMax) + Power2(969), kMax},
      {"twice the largest double", Extended::FromDouble(kMax) * Extended::FromInt(-2),
       -std::numeric_limits<double>::infinity()},
  };
  for (const auto& row : rows) EXPECT_EQ(Bits(row.value.ToDouble()), Bits(row.expected)) << row.what;
}

TEST(ExtendedFloat, ZerosInfinitiesAndNaNsAsTheX87FormatGivesThem) {
  const Extended zero = Extended::FromInt(0);
  const Extended minusZero = Extended::FromDouble(-0.0);
  const Extended three = Extended::FromInt(3);
  const Extended infinity = Extended::FromDouble(std::numeric_limits<double>::infinity());
  const Extended nanPayload1 = Extended::FromDouble(std::bit_cast<double>(0x7FF0000000000001ULL));  // signalling
  const Extended nanPayload2Negative = Extended::FromDouble(std::bit_cast<double>(0xFFF8000000000002ULL));
  const Extended nanPayload1Negative = Extended::FromDouble(std::bit_cast<double>(0xFFF8000000000001ULL));
  const struct {
    const char* what;
    Extended value;
    std::uint64_t bits;
  } rows[] = {
      {"-0 + -0", minusZero + minusZero, 0x8000000000000000ULL},
      {"3 - 3", three - three, 0},
      {"-0 - +0", minusZero - zero, 0x8000000000000000ULL},
      {"0 * -3", zero * Extended::FromInt(-3), 0x8000000000000000ULL},
      {"3 / 0", three / zero, 0x7FF0000000000000ULL},
      {"3 / -0", three / minusZero, 0xFFF0000000000000ULL},
      {"3 / inf", three / infinity, 0},
      {"0 / 0, the default NaN", zero / zero, 0xFFF8000000000000ULL},
      {"inf - inf", infinity - infinity, 0xFFF8000000000000ULL},
      {"0 * inf", zero * infinity, 0xFFF8000000000000ULL},
      {"inf / inf", infinity / infinity, 0xFFF8000000000000ULL},
      {"a signalling NaN comes through quiet", nanPayload1 + three, 0x7FF8000000000001ULL},
      {"a NaN minus a number keeps its sign", three - nanPayload2Negative, 0xFFF8000000000002ULL},
      {"of two NaNs the larger significand", nanPayload1 * nanPayload2Negative, 0xFFF8000000000002ULL},
      {"of two equal significands the positive", nanPayload1Negative - nanPayload1, 0x7FF8000000000001ULL},
  };
  for (const auto& row : rows) EXPECT_EQ(Bits(row.value.ToDouble()), row.bits) << row.what;
}

TEST(ExtendedFloat, TruncatesTowardZeroAndSaturates) {
  constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
  const struct {
    Extended value;
    std::int32_t whole;
  } rows[] = {
      {Extended::FromDouble(0.9), 0},
      {Extended::FromDouble(-0.9), 0},
      {Extended::FromDouble(-999.5), -999},
      {Extended::FromDouble(2147483646.99), 2147483646},
      {Extended::FromDouble(2147483647.0), kMaxInt},
      {Extended::FromDouble(1e300), kMaxInt},
      {Extended::FromDouble(-2147483647.9), -2147483647},
      {Extended::FromDouble(-2147483648.5), kMinInt},
      {Extended::FromDouble(-std::numeric_limits<double>::infinity()), kMinInt},
      {Extended::FromInt(0) / Extended::FromInt(0), 0},
      {Extended::FromInt(5) / Extended::FromInt(0), kMaxInt},
  };
  for (const auto& row : rows) EXPECT_EQ(row.value.TruncToInt32(), row.whole) << row.value.ToDouble();
}

}  // namespace
