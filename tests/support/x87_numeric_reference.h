// The numeric rules written in x87 long double: the reference the portable arithmetic is compared with on x86-64.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace test_support {

// Only where long double is the 80-bit format with a 64-bit significand (x86-64 with GCC or Clang).
#if defined(__x86_64__) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define QUENRIK_X87_REFERENCE 1

namespace x87_reference {

inline std::int32_t TruncToInt32(long double value) {
  if (value != value) return 0;
  if (value >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

inline std::int32_t KhzValue(double megahertz) {
  return TruncToInt32(static_cast<long double>(megahertz) * 1000.0L + 0.5L);
}

inline double MegahertzFromKhz(std::int32_t khz) { return static_cast<double>(static_cast<long double>(khz) * 0.001L); }

inline long double PointCountQuotient(double fmin, double fmax, double fstep) {
  return (static_cast<long double>(fmax) - static_cast<long double>(fmin)) / static_cast<long double>(fstep) + 2.0L;
}

inline std::int32_t PointCount(double fmin, double fmax, double fstep) {
  return TruncToInt32(PointCountQuotient(fmin, fmax, fstep));
}

inline double PointFrequency(std::int32_t index, double fmin, double fstep) {
  return static_cast<double>(static_cast<long double>(index) * static_cast<long double>(fstep) +
                             static_cast<long double>(fmin));
}

inline double LevelFromValue(std::int64_t value) {
  return static_cast<double>((static_cast<long double>(value) - 1769.0L) * static_cast<long double>(0.061));
}

inline std::int32_t WholeDb(double level) { return TruncToInt32(level); }

// The fields of an 80-bit value: sign, biased 15-bit exponent, 64-bit significand with its explicit integer bit.
struct Bits80 {
  bool negative;
  std::int32_t biasedExponent;
  std::uint64_t significand;
};

inline Bits80 Fields(long double value) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::memcpy(&significand, bytes, 8);
  const unsigned signAndExponent = bytes[8] | (bytes[9] << 8);
  return {(signAndExponent & 0x8000) != 0, static_cast<std::int32_t>(signAndExponent & 0x7FFF), significand};
}

}  // namespace x87_reference

#endif

}  // namespace test_support
