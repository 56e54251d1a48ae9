// Extended: a 64-bit-significand binary floating-point value computed with integer arithmetic alone, for the numeric rules.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

namespace sweep {

static_assert(std::numeric_limits<double>::is_iec559, "Quenrik needs IEEE 754 double precision");

namespace numeric_rules {

// A value with a 64-bit significand, the precision of the 80-bit extended format. Every operation rounds its exact
// result once to 64 bits, to nearest with ties to even, so results do not depend on the processor, on long double or
// on the floating-point unit's settings. The exponent is an int32: the numeric rules' operands are doubles and small
// integers, so none of their intermediates leaves the 80-bit format's range, and rounding happens only at 64 bits.
// Special values follow the 80-bit format on x86: x / 0 gives an infinity, 0 / 0, inf - inf and 0 * inf give the
// format's default NaN (negative, quiet), and a NaN operand comes through with its sign and payload (of two NaNs the
// larger significand wins, the positive one on a tie). Uses unsigned __int128 (GCC and Clang on 64-bit targets).
class Extended {
 public:
  constexpr Extended() = default;  // +0

  // Exact: every double (subnormals included) and every 64-bit integer has a 64-bit significand.
  static constexpr Extended FromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kFractionMask;
    if (biased == 0x7FF) {
      if (fraction == 0) return Special(negative, Kind::kInfinity, 0);
      return Special(negative, Kind::kNaN, kIntegerBit | kQuietBit | (fraction << 11));  // a signalling NaN is quieted
    }
    if (biased == 0) {
      if (fraction == 0) return Special(negative, Kind::kZero, 0);
      const int leading = std::countl_zero(fraction);
      return Finite(negative, (63 - leading) - 1074, fraction << leading);
    }
    return Finite(negative, biased - 1023, ((fraction | (std::uint64_t{1} << 52)) << 11));
  }

  static constexpr Extended FromInt(std::int64_t value) {
    if (value == 0) return Extended();
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                             : static_cast<std::uint64_t>(value);
    const int leading = std::countl_zero(magnitude);
    return Finite(negative, 63 - leading, magnitude << leading);
  }

  // The finite value significand * 2^(exponent - 63); significand must have its top bit set.
  static constexpr Extended FromParts(bool negative, std::int32_t exponent, std::uint64_t significand) {
    return Finite(negative, exponent, significand);
  }

  friend constexpr Extended operator+(Extended a, Extended b) { return Add(a, b); }
  friend constexpr Extended operator-(Extended a, Extended b) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return PropagateNaN(a, b);
    b.negative_ = !b.negative_;
    return Add(a, b);
  }

  friend constexpr Extended operator*(Extended a, Extended b) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return PropagateNaN(a, b);
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::kInfinity || b.kind_ == Kind::kInfinity) {
      if (a.kind_ == Kind::kZero || b.kind_ == Kind::kZero) return DefaultNaN();
      return Special(negative, Kind::kInfinity, 0);
    }
    if (a.kind_ == Kind::kZero || b.kind_ == Kind::kZero) return Special(negative, Kind::kZero, 0);
    const Wide product = static_cast<Wide>(a.significand_) * b.significand_;
    return Round(negative, product, a.exponent_ + b.exponent_ - 126);
  }

  friend constexpr Extended operator/(Extended a, Extended b) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return PropagateNaN(a, b);
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::kInfinity) {
      if (b.kind_ == Kind::kInfinity) return DefaultNaN();
      return Special(negative, Kind::kInfinity, 0);
    }
    if (b.kind_ == Kind::kInfinity) return Special(negative, Kind::kZero, 0);
    if (b.kind_ == Kind::kZero) {
      if (a.kind_ == Kind::kZero) return DefaultNaN();
      return Special(negative, Kind::kInfinity, 0);
    }
    if (a.kind_ == Kind::kZero) return Special(negative, Kind::kZero, 0);
    // The quotient of the significands scaled into [2^63, 2^64); the remainder decides the rounding exactly.
    const bool atLeastOne = a.significand_ >= b.significand_;
    const Wide numerator = static_cast<Wide>(a.significand_) << (atLeastOne ? 63 : 64);
    auto quotient = static_cast<std::uint64_t>(numerator / b.significand_);
    const auto twiceRemainder = static_cast<Wide>(numerator % b.significand_) << 1;
    std::int32_t exponent = a.exponent_ - b.exponent_ - (atLeastOne ? 0 : 1);
    if (twiceRemainder > b.significand_ || (twiceRemainder == b.significand_ && (quotient & 1) != 0)) {
      if (++quotient == 0) {
        quotient = kIntegerBit;
        ++exponent;
      }
    }
    return Finite(negative, exponent, quotient);
  }

  // The nearest double, ties to even, with gradual underflow to subnormals and zero and overflow to infinity. A NaN
  // keeps its sign and the top of its payload.
  constexpr double ToDouble() const {
    const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
    switch (kind_) {
      case Kind::kZero: return std::bit_cast<double>(sign);
      case Kind::kInfinity: return std::bit_cast<double>(sign | kDoubleInfinity);
      case Kind::kNaN: return std::bit_cast<double>(sign | kDoubleInfinity | ((significand_ >> 11) & kFractionMask));
      case Kind::kFinite: break;
    }
    if (exponent_ > 1023) return std::bit_cast<double>(sign | kDoubleInfinity);
    // 53 bits are kept for a normal result, fewer below 2^-1022 (one less per binade); 65 dropped bits leave less
    // than half the smallest subnormal, which rounds to zero.
    const int dropped = exponent_ >= -1022 ? 11 : 11 + (-1022 - exponent_);
    if (dropped > 64) return std::bit_cast<double>(sign);
    const Wide all = significand_;
    auto kept = static_cast<std::uint64_t>(all >> dropped);
    const Wide rest = all & ((Wide{1} << dropped) - 1);
    const Wide half = Wide{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // A normal result's leading bit adds one to the biased exponent; a carry out of the significand moves it on, up
    // to the infinity pattern. A subnormal that rounds up to 2^52 becomes the smallest normal the same way.
    const std::uint64_t bits = exponent_ >= -1022 ? (static_cast<std::uint64_t>(exponent_ + 1022) << 52) + kept : kept;
    return std::bit_cast<double>(sign | bits);
  }

  // Truncation toward zero into a signed 32-bit integer: values at or beyond the ends saturate there, NaN gives 0.
  constexpr std::int32_t TruncToInt32() const {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    switch (kind_) {
      case Kind::kZero: return 0;
      case Kind::kNaN: return 0;
      case Kind::kInfinity: return negative_ ? kMin : kMax;
      case Kind::kFinite: break;
    }
    if (exponent_ >= 31) return negative_ ? kMin : kMax;
    if (exponent_ < 0) return 0;
    const std::uint64_t whole = significand_ >> (63 - exponent_);  // below 2^31
    if (negative_) return static_cast<std::int32_t>(-static_cast<std::int64_t>(whole));
    return static_cast<std::int32_t>(whole);
  }

  constexpr bool IsNaN() const { return kind_ == Kind::kNaN; }
  constexpr bool IsInfinity() const { return kind_ == Kind::kInfinity; }
  constexpr bool IsZero() const { return kind_ == Kind::kZero; }
  constexpr bool Negative() const { return negative_; }
  // For a finite non-zero value: value = Significand() * 2^(Exponent() - 63), top bit of Significand() set. For a
  // NaN, Significand() is its 64-bit significand in the 80-bit format (integer and quiet bits set).
  constexpr std::int32_t Exponent() const { return exponent_; }
  constexpr std::uint64_t Significand() const { return significand_; }

 private:
  __extension__ typedef unsigned __int128 Wide;
  enum class Kind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };

  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
  static constexpr std::uint64_t kDoubleInfinity = std::uint64_t{0x7FF} << 52;

  static constexpr Extended Special(bool negative, Kind kind, std::uint64_t significand) {
    Extended value;
    value.negative_ = negative;
    value.kind_ = kind;
    value.significand_ = significand;
    return value;
  }
  static constexpr Extended Finite(bool negative, std::int32_t exponent, std::uint64_t significand) {
    Extended value = Special(negative, Kind::kFinite, significand);
    value.exponent_ = exponent;
    return value;
  }
  static constexpr Extended DefaultNaN() { return Special(true, Kind::kNaN, kIntegerBit | kQuietBit); }

  static constexpr Extended PropagateNaN(Extended a, Extended b) {
    if (a.kind_ != Kind::kNaN) return b;
    if (b.kind_ != Kind::kNaN) return a;
    if (a.significand_ != b.significand_) return a.significand_ > b.significand_ ? a : b;
    a.negative_ = a.negative_ && b.negative_;
    return a;
  }

  static constexpr int LeadingZeros(Wide value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
  }

  // The non-zero value magnitude * 2^scale rounded to 64 bits, to nearest with ties to even.
  static constexpr Extended Round(bool negative, Wide magnitude, std::int32_t scale) {
    const int top = 127 - LeadingZeros(magnitude);
    std::int32_t exponent = top + scale;
    if (top <= 63) return Finite(negative, exponent, static_cast<std::uint64_t>(magnitude) << (63 - top));
    const int dropped = top - 63;
    auto kept = static_cast<std::uint64_t>(magnitude >> dropped);
    const Wide rest = magnitude & ((Wide{1} << dropped) - 1);
    const Wide half = Wide{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
      if (++kept == 0) {
        kept = kIntegerBit;
        ++exponent;
      }
    }
    return Finite(negative, exponent, kept);
  }

  static constexpr bool MagnitudeBelow(const Extended& a, const Extended& b) {
    return a.exponent_ != b.exponent_ ? a.exponent_ < b.exponent_ : a.significand_ < b.significand_;
  }

  static constexpr Extended Add(Extended a, Extended b) {
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return PropagateNaN(a, b);
    if (a.kind_ == Kind::kInfinity || b.kind_ == Kind::kInfinity) {
      if (a.kind_ == Kind::kInfinity && b.kind_ == Kind::kInfinity && a.negative_ != b.negative_) return DefaultNaN();
      return a.kind_ == Kind::kInfinity ? a : b;
    }
    if (a.kind_ == Kind::kZero) {
      if (b.kind_ == Kind::kZero) return Special(a.negative_ && b.negative_, Kind::kZero, 0);
      return b;
    }
    if (b.kind_ == Kind::kZero) return a;
    if (MagnitudeBelow(a, b)) std::swap(a, b);
    // The larger significand at bits 62..125 leaves room for the carry; the smaller one is shifted right by the
    // exponent difference and any bit shifted out is kept as a sticky bit 0, which is below the rounding position
    // whenever it is set (the shift is then over 62 bits), so the rounding of the exact sum is unchanged.
    const std::int32_t difference = a.exponent_ - b.exponent_;
    const Wide larger = static_cast<Wide>(a.significand_) << 62;
    const Wide smallerFull = static_cast<Wide>(b.significand_) << 62;
    Wide smaller = 1;
    if (difference < 128) {
      smaller = smallerFull >> difference;
      if (difference > 0 && (smallerFull & ((Wide{1} << difference) - 1)) != 0) smaller |= 1;
    }
    if (a.negative_ == b.negative_) return Round(a.negative_, larger + smaller, a.exponent_ - 125);
    if (larger == smaller) return Extended();  // x - x is +0 when rounding to nearest
    return Round(a.negative_, larger - smaller, a.exponent_ - 125);
  }

  bool negative_ = false;
  Kind kind_ = Kind::kZero;
  std::int32_t exponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace numeric_rules

}  // namespace sweep
