// numeric_rules_differential [--cases N] [--seed S]: N random cases per formula (default 10,000,000) and both
// exhaustive sets, portable against x87 long double; prints each formula's cases and differences (and, to show the
// cases hit the roundings, how many plain double evaluation gets wrong), exits 1 on any difference.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric_differential.h"

int main(int argc, char** argv) {
  std::uint64_t cases = 10'000'000;
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cases") == 0) cases = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: %s [--cases N] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  std::uint64_t differences = 0;
  auto print = [&](const char* part, const std::vector<numeric_differential::Tally>& tallies) {
    for (const auto& tally : tallies) {
      std::printf("%-10s %-45s %11" PRIu64 " cases %4" PRIu64 " differences (double precision: %" PRIu64 ")\n", part,
                  tally.formula.c_str(), tally.cases, tally.differences, tally.doubleDiffers);
      for (const auto& what : tally.firstDifferences) std::printf("    %s\n", what.c_str());
      differences += tally.differences;
    }
    std::fflush(stdout);
  };
  print("worked", numeric_differential::WorkedNumbers());
  print("exhaustive", numeric_differential::ExhaustiveCases());
  std::printf("random cases, seed %" PRIu64 ":\n", seed);
  print("random", numeric_differential::RandomCases(seed, cases));
  std::printf("%s\n", differences == 0 ? "no difference" : "DIFFERENCES FOUND");
  return differences == 0 ? 0 : 1;
}
