// Differential check of the numeric rules against x87 long double: case drawing, comparison and tallies (x86-64 only).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "x87_numeric_reference.h"

#ifdef QUENRIK_X87_REFERENCE

namespace numeric_differential {

// Cases and differences for one formula; the first few differences are kept as text.
struct Tally {
  explicit Tally(std::string name) : formula(std::move(name)) {}

  std::string formula;
  std::uint64_t cases = 0;
  std::uint64_t differences = 0;
  // Cases where plain double evaluation of the formula gives another result: the drawing hits the roundings.
  std::uint64_t doubleDiffers = 0;
  std::vector<std::string> firstDifferences;

  // Counts a case; describe() gives the text of a difference, called only for the first few.
  template <class Describe>
  void Record(bool same, Describe describe) {
    ++cases;
    if (same) return;
    ++differences;
    if (firstDifferences.size() < 5) firstDifferences.push_back(describe());
  }
  void CountDouble(bool doubleSame) { doubleDiffers += doubleSame ? 0 : 1; }
};

// Each compares the portable rule with the x87 reference bit for bit (doubles by their bits, NaN payloads included;
// the point-count quotient by its sign, exponent and 64-bit significand).
void CheckKhzValue(Tally& tally, double megahertz);
void CheckMegahertzFromKhz(Tally& tally, std::int32_t khz);
void CheckPointCount(Tally& tally, double fmin, double fmax, double fstep);
void CheckPointFrequency(Tally& tally, std::int32_t index, double fmin, double fstep);
void CheckLevel(Tally& tally, std::int64_t value);

// Every worked number of the rules (kHz values, levels, whole dB, point counts with every point of those ranges).
std::vector<Tally> WorkedNumbers();

// casesPerFormula random cases for each of the five formulas, drawn where the roundings bite, from a fixed seed.
std::vector<Tally> RandomCases(std::uint64_t seed, std::uint64_t casesPerFormula);

// Every four-digit level value 0 to 65535, every kHz from -200,000 to 200,000, and every combination of special
// operands (zeros, infinities, NaNs, the ends of the double range) in every formula.
std::vector<Tally> ExhaustiveCases();

}  // namespace numeric_differential

#endif
