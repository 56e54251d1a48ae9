// Differential check of the numeric rules against x87 long double: what each case compares and how cases are drawn.
#include "numeric_differential.h"

#ifdef QUENRIK_X87_REFERENCE

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "sweep/numeric_rules.h"

namespace numeric_differential {
namespace {

namespace portable = sweep::numeric_rules;
namespace reference = test_support::x87_reference;

// Prints the hex-float form and the raw 64-bit pattern, so a reported difference shows the exact
// operand, including the sign of a zero and a NaN payload that decimal text hides.
std::string Hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a [%016" PRIx64 "]", value, std::bit_cast<std::uint64_t>(value));
  return text;
}

// Compares bit patterns rather than using ==, so a NaN matches only a NaN with the same payload
// and sign, and -0 differs from +0.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Maps a portable Extended onto the reference's 80-bit fields. NaN and infinity get the all-ones
// exponent 0x7FFF; infinity keeps only the top significand bit. Zero gets exponent and significand
// 0 and keeps its sign. Any other value adds the bias 16383 to its exponent.
reference::Bits80 Fields(const portable::Extended& value) {
  if (value.IsNaN()) return {value.Negative(), 0x7FFF, value.Significand()};
  if (value.IsInfinity()) return {value.Negative(), 0x7FFF, std::uint64_t{1} << 63};
  if (value.IsZero()) return {value.Negative(), 0, 0};
  return {value.Negative(), value.Exponent() + 16383, value.Significand()};
}

bool SameFields(const reference::Bits80& a, const reference::Bits80& b) {
  return a.negative == b.negative && a.biasedExponent == b.biasedExponent && a.significand == b.significand;
}

// A signalling NaN operand made quiet. The rules never meet one (their operands are parsed numbers and stored kHz),
// and x87 itself answers for it by instruction selection: an operand loaded on its own is quieted and then compared
// by significand, one taken from memory by the arithmetic instruction loses to any quiet NaN. The portable
// arithmetic quiets it on conversion, as a separate load does.
double QuietNaN(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // A finite value has an exponent that is not all ones, and an infinity has a zero fraction; both
  // come back unchanged. A signalling NaN gets its top fraction bit set and keeps its sign and
  // payload, so 0x7FF0000000000001 becomes 0x7FF8000000000001.
  if ((bits & 0x7FF0000000000000ULL) != 0x7FF0000000000000ULL || (bits & 0x000FFFFFFFFFFFFFULL) == 0) return value;
  return std::bit_cast<double>(bits | 0x0008000000000000ULL);
}

// Draws the operands: decimals as typed, values next to rounding boundaries, and any bit pattern.
class CaseDrawer {
 public:
  // A fixed seed gives the same sequence of cases on every run.
  explicit CaseDrawer(std::uint64_t seed) : random_(seed) {}

  std::uint64_t Bits() { return random_(); }
  // Both bounds are inclusive.
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  bool OneIn(int n) { return Between(0, n - 1) == 0; }

  // A few units in the last place either way, often none.
  double Nudge(double value) {
    // Zero steps come up 3 times in 7: one third from OneIn(3), plus one seventh of the remaining
    // two thirds from Between. Only one of the two loops runs. Moving up from the largest finite
    // value reaches infinity.
    const std::int64_t steps = OneIn(3) ? 0 : Between(-3, 3);
    for (std::int64_t i = 0; i < steps; ++i) value = std::nextafter(value, std::numeric_limits<double>::infinity());
    for (std::int64_t i = 0; i > steps; --i) value = std::nextafter(value, -std::numeric_limits<double>::infinity());
    return value;
  }

  // Any double: every exponent, subnormals, zeros, infinities and quiet NaNs (see QuietNaN).
  double AnyDouble() { return QuietNaN(std::bit_cast<double>(Bits())); }

  // A decimal as a user types it: up to seven decimal places, magnitude mostly within the instrument's range.
  double Decimal(std::int64_t limit) {
    // Every scale is exact in a double, and so is every integer up to 2^40. The single correctly
    // rounded division therefore gives the double nearest the typed decimal. For example, 10695
    // with 3 places gives 10.695.
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    const auto places = Between(0, 7);
    return static_cast<double>(Between(-limit, limit)) / kScale[places];
  }

  // Out of ten draws: one is any bit pattern, one is a 53-bit integer scaled by 2^-1100 to 2^1000
  // (from below the subnormals to near the top), one is a decimal up to 2^40, and seven are
  // decimals up to 150,000,000.
  double Frequency() {
    switch (Between(0, 9)) {
      case 0: return AnyDouble();
      case 1:
        return Nudge(std::ldexp(static_cast<double>(Between(1, 1LL << 53)), static_cast<int>(Between(-1100, 1000))));
      case 2: return Decimal(1LL << 40);
      default: return Decimal(150'000'000);
    }
  }

  // Scales down to 2^-1130 reach below the smallest subnormal, 2^-1074, so ldexp can return zero;
  // AnyDouble can also give zero. One step in eight is negated.
  double Step() {
    static constexpr double kSteps[] = {0.1, 0.3, 0.001, 0.0123, 0.01, 0.2, 0.05, 0.7, 1, 0.003, 0.0001, 2.5};
    double step = 0;
    switch (Between(0, 9)) {
      case 0: step = AnyDouble(); break;
      case 1: step = Decimal(10'000'000); break;
      case 2:
        step = std::ldexp(static_cast<double>(Between(1, 1LL << 53)), static_cast<int>(Between(-1130, 1000)));
        break;
      default: step = kSteps[Between(0, std::size(kSteps) - 1)]; break;
    }
    return OneIn(8) ? -step : step;
  }

  // One draw in eight spans the whole int32 range and one in eight is a small count of either
  // sign; the rest lie between 0 and 150,000.
  std::int64_t Count() {
    switch (Between(0, 7)) {
      case 0: return Between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
      case 1: return Between(-20, 20);
      default: return Between(0, 150'000);
    }
  }

 private:
  std::mt19937_64 random_;
};

void KhzCase(CaseDrawer& draw, Tally& tally) {
  double megahertz = 0;
  switch (draw.Between(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3: {  // next to a half kHz, where + 0.5 meets the truncation
      // One draw in four goes beyond the int32 range once multiplied to kHz, so the conversion
      // saturates.
      const auto khz = draw.OneIn(4) ? draw.Between(-2'200'000'000, 2'200'000'000) : draw.Between(-200'000, 200'000);
      // For example, khz 10695 gives 10.6955, where the rules' test notes that double precision
      // would give 10696 instead of 10695.
      megahertz = draw.Nudge((static_cast<double>(khz) + 0.5) / 1000.0);
      break;
    }
    case 4:
    case 5: {  // next to a whole kHz
      const auto khz = draw.Between(-2'200'000, 2'200'000);
      megahertz = draw.Nudge(static_cast<double>(khz) / 1000.0);
      break;
    }
    case 6:  // at the ends of the 32-bit range
      // Times 1000 plus 0.5, these come to about 2147483648 and exactly -2147483648, where the
      // truncated result meets either end of int32.
      megahertz = draw.Nudge(draw.OneIn(2) ? 2147483.6475 : -2147483.6485);
      break;
    case 7: megahertz = draw.AnyDouble(); break;
    default: megahertz = draw.Frequency(); break;
  }
  // Operands from every branch go through the same comparison as the fixed and exhaustive cases.
  CheckKhzValue(tally, megahertz);
}

void PointCountCase(CaseDrawer& draw, Tally& tally) {
  const double fmin = draw.Frequency();
  const double fstep = draw.Step();
  double fmax = 0;
  switch (draw.Between(0, 9)) {
    case 0: fmax = draw.Frequency(); break;
    case 1: fmax = draw.OneIn(2) ? fmin : draw.AnyDouble(); break;
    case 2:
    case 3: {  // fmin + n steps rounded to the decimals a user types
      // exact is computed in double; the next line rounds it to between 0 and 6 decimals, as a
      // user would type fmax.
      const double exact = fmin + static_cast<double>(draw.Count()) * fstep;
      const double scale = std::pow(10.0, static_cast<double>(draw.Between(0, 6)));
      fmax = draw.Nudge(std::round(exact * scale) / scale);
      break;
    }
    default:  // fmin + n steps in double: the quotient lands next to a whole number
      fmax = draw.Nudge(fmin + static_cast<double>(draw.Count()) * fstep);
      break;
  }
  // One case in fifty uses a zero step, to reach division by zero; the rules' test expects int32
  // max for (1, 2, 0) and 0 for (5, 5, 0).
  CheckPointCount(tally, fmin, fmax, draw.OneIn(50) ? 0.0 : fstep);
}

void PointFrequencyCase(CaseDrawer& draw, Tally& tally) {
  // Count always lies within int32, so the cast keeps the value.
  auto index = static_cast<std::int32_t>(draw.Count());
  double fmin = draw.Frequency();
  double fstep = draw.Step();
  switch (draw.Between(0, 9)) {
    case 0: {  // cancellation next to zero, down into the subnormals
      fstep = std::ldexp(static_cast<double>(draw.Between(1, 1LL << 53)), static_cast<int>(draw.Between(-1130, -1000)));
      // fmin is about -index * fstep, so index * fstep + fmin cancels to near zero and the result
      // falls into the subnormals.
      fmin = draw.Nudge(-static_cast<double>(index) * fstep);
      break;
    }
    case 1:  // next to the top of the double range
      // A significand from 2^52 to 2^53 times 2^960 to 2^971 gives steps up to about 2^1024, where
      // products leave the double range.
      fstep = std::ldexp(static_cast<double>(draw.Between(1LL << 52, 1LL << 53)),
                         static_cast<int>(draw.Between(960, 971)));
      fmin = draw.OneIn(2) ? -fstep * index : draw.Frequency();
      break;
    default: break;
  }
  CheckPointFrequency(tally, index, fmin, fstep);
}

void LevelCase(CaseDrawer& draw, Tally& tally) {
  std::int64_t value = 0;
  switch (draw.Between(0, 3)) {
    // One draw in four is any 64-bit value, one is within 2^20 of either int64 end, and the rest
    // lie within ±2^40.
    case 0: value = static_cast<std::int64_t>(draw.Bits()); break;
    case 1:  // where value - 1769 rounds at 64 bits
      value = draw.OneIn(2) ? std::numeric_limits<std::int64_t>::min() + draw.Between(0, 1 << 20)
                            : std::numeric_limits<std::int64_t>::max() - draw.Between(0, 1 << 20);
      break;
    default: value = draw.Between(-(1LL << 40), 1LL << 40); break;
  }
  CheckLevel(tally, value);
}

}  // namespace

void CheckKhzValue(Tally& tally, double megahertz) {
  const auto mine = portable::KhzValue(megahertz);
  const auto x87 = reference::KhzValue(megahertz);
  // CountDouble does not decide the case. It counts how often the plain double formula would miss
  // the x87 result, which shows that the drawn cases reach the roundings.
  tally.CountDouble(reference::TruncToInt32(megahertz * 1000.0 + 0.5) == x87);
  tally.Record(mine == x87, [&] {
    return "KhzValue(" + Hex(megahertz) + ") = " + std::to_string(mine) + ", x87 " + std::to_string(x87);
  });
}

void CheckMegahertzFromKhz(Tally& tally, std::int32_t khz) {
  const double mine = portable::MegahertzFromKhz(khz);
  const double x87 = reference::MegahertzFromKhz(khz);
  tally.CountDouble(SameBits(khz * 0.001, x87));
  tally.Record(SameBits(mine, x87),
               [&] { return "MegahertzFromKhz(" + std::to_string(khz) + ") = " + Hex(mine) + ", x87 " + Hex(x87); });
}

// Both the 80-bit quotient and the count must match. For (0.1, 0.3, 0.1) the rules give 3 where
// the double formula gives 4.
void CheckPointCount(Tally& tally, double fmin, double fmax, double fstep) {
  const auto quotient = Fields(portable::PointCountQuotient(fmin, fmax, fstep));
  const auto x87 = reference::Fields(reference::PointCountQuotient(fmin, fmax, fstep));
  const auto mine = portable::PointCount(fmin, fmax, fstep);
  const auto x87Count = reference::PointCount(fmin, fmax, fstep);
  tally.CountDouble(reference::TruncToInt32((fmax - fmin) / fstep + 2.0) == x87Count);
  tally.Record(SameFields(quotient, x87) && mine == x87Count, [&] {
    char text[160];
    // Sign, biased exponent and significand of both quotients are appended in hex after the
    // counts.
    std::snprintf(text, sizeof text, " quotient %d %04x %016" PRIx64 ", x87 %d %04x %016" PRIx64, quotient.negative,
                  quotient.biasedExponent, quotient.significand, x87.negative, x87.biasedExponent, x87.significand);
    return "PointCount(" + Hex(fmin) + ", " + Hex(fmax) + ", " + Hex(fstep) + ") = " + std::to_string(mine) + ", x87 " +
           std::to_string(x87Count) + text;
  });
}

void CheckPointFrequency(Tally& tally, std::int32_t index, double fmin, double fstep) {
  const double mine = portable::PointFrequency(index, fmin, fstep);
  const double x87 = reference::PointFrequency(index, fmin, fstep);
  // index * fstep + fmin in plain double serves only for the CountDouble tally.
  tally.CountDouble(SameBits(index * fstep + fmin, x87));
  tally.Record(SameBits(mine, x87), [&] {
    return "PointFrequency(" + std::to_string(index) + ", " + Hex(fmin) + ", " + Hex(fstep) + ") = " + Hex(mine) +
           ", x87 " + Hex(x87);
  });
}

void CheckLevel(Tally& tally, std::int64_t value) {
  const double mine = portable::LevelFromValue(value);
  const double x87 = reference::LevelFromValue(value);
  // The whole-dB truncation of both levels must also agree, since two levels with the same bits
  // would always agree.
  const bool sameWhole = portable::WholeDb(mine) == reference::WholeDb(x87);
  tally.CountDouble(SameBits((static_cast<double>(value) - 1769.0) * 0.061, x87));
  tally.Record(SameBits(mine, x87) && sameWhole,
               [&] { return "LevelFromValue(" + std::to_string(value) + ") = " + Hex(mine) + ", x87 " + Hex(x87); });
}

std::vector<Tally> WorkedNumbers() {
  Tally khz{"kHz value"}, megahertz{"MHz from kHz"}, count{"point count"}, frequency{"point frequency"}, level{"level"};
  for (double f :
       {10.695, 10.6955, 10.6965, 0.0005, 150.0, -1.0, 10.799999999999999, 10.8, 0.0, 10.705, 2147483.6475, -1e12}) {
    CheckKhzValue(khz, f);
  }
  for (std::int32_t k : {10695, 10705, 10800, 150000, -999, 1, 0, 200000, -200000}) CheckMegahertzFromKhz(megahertz, k);
  const struct {
    double fmin, fmax, fstep;
  } ranges[] = {{10.695, 10.705, 0.1}, {10.6, 10.8, 0.1}, {10.6, 10.7, 0.1}, {10.6, 10.8, 0.001}, {10, 20, 1},
                {10, 20, 0.3},         {0.1, 0.3, 0.1},   {1, 150, 0.01},    {5, 5, 1},           {10.705, 10.695, 0.1},
                {10.8, 10.6, 0.1},     {20, 10, -1},      {5, 5, 0},         {1, 150, 0.001}};
  for (const auto& r : ranges) {
    CheckPointCount(count, r.fmin, r.fmax, r.fstep);
    // The cap bounds the inner loop if a count saturates. The largest count here is 149001, from
    // (1, 150, 0.001). A count of zero or less skips the loop.
    const auto points = std::min(portable::PointCount(r.fmin, r.fmax, r.fstep), 200'000);
    for (std::int32_t i = 0; i < points; ++i) CheckPointFrequency(frequency, i, r.fmin, r.fstep);
  }
  for (std::int64_t v : {0x06E9, 0x0000, 0x0126, 0x0FFF, 0xFFFF, 0x12, 1419, 2119, 819}) CheckLevel(level, v);
  return {khz, megahertz, count, frequency, level};
}

// Each iteration draws in a fixed order across the five formulas, so a seed reproduces every case.
// Drawing in another order changes every later case.
std::vector<Tally> RandomCases(std::uint64_t seed, std::uint64_t casesPerFormula) {
  CaseDrawer draw(seed);
  Tally khz{"kHz value"}, megahertz{"MHz from kHz"}, count{"point count"}, frequency{"point frequency"}, level{"level"};
  for (std::uint64_t n = 0; n < casesPerFormula; ++n) {
    KhzCase(draw, khz);
    // Bits cut to 32 bits covers the whole int32 range, including both ends.
    CheckMegahertzFromKhz(megahertz, static_cast<std::int32_t>(draw.Bits()));
    PointCountCase(draw, count);
    PointFrequencyCase(draw, frequency);
    LevelCase(draw, level);
  }
  return {khz, megahertz, count, frequency, level};
}

std::vector<Tally> ExhaustiveCases() {
  Tally level{"level, every value 0 to 65535"}, megahertz{"MHz from kHz, every kHz -200,000 to 200,000"},
      special{"special operands, every combination"};
  for (std::int64_t v = 0; v <= 0xFFFF; ++v) CheckLevel(level, v);
  for (std::int32_t k = -200'000; k <= 200'000; ++k) CheckMegahertzFromKhz(megahertz, k);
  // Zeros, infinities, NaNs with payloads and either sign, the ends of the double range, ordinary values.
  std::vector<double> operands = {0.0,
                                  1.0,
                                  0.1,
                                  150.0,
                                  0.5,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  2147483.6475};
  for (std::uint64_t nan : {0x7FF8000000000000ULL, 0x7FF8000000000001ULL, 0x7FF8000000000002ULL, 0x7FFFFFFFFFFFFFFFULL})
    operands.push_back(std::bit_cast<double>(nan));
  // n is taken before the loop, so the appended negatives are not negated again. This turns 14
  // operands into 28.
  for (std::size_t i = 0, n = operands.size(); i < n; ++i) operands.push_back(-operands[i]);
  // With 28 operands this makes 28 kHz cases, 28 × 28 × 6 = 4704 point-frequency cases and 28^3 =
  // 21952 point-count cases, all in the one special tally.
  for (double a : operands) {
    CheckKhzValue(special, a);
    for (double b : operands) {
      for (std::int32_t index :
           {0, 1, -1, 20000, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        CheckPointFrequency(special, index, a, b);
      }
      for (double c : operands) CheckPointCount(special, a, b, c);
    }
  }
  // The int64 ends, 1769 (where value - 1769 is zero) and -1.
  for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                         std::int64_t{1769}, std::int64_t{-1}}) {
    CheckLevel(special, v);
  }
  return {level, megahertz, special};
}

}  // namespace numeric_differential

#endif
