// Known filter responses for tests and benchmarks: low-pass prototypes (Butterworth, Chebyshev) turned into
// band-pass, low-pass, high-pass and band-stop responses, coupled resonators, tilt and spurious responses; curves
// sampled from them with the program's level rules; and their true figures found on the formula itself.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "analysis/curve_points.h"

namespace test_support {

// A response: the level in dB at a frequency in MHz.
using Response = std::function<double(double mhz)>;

enum class Prototype { Butterworth, Chebyshev };

// The low-pass prototype of `poles` poles (Butterworth: -3 dB at 1 rad/s; Chebyshev: `rippleDb` of pass-band
// ripple up to 1 rad/s, its highest level 0 dB) is evaluated through its poles at the transformed frequency:
// band-pass s -> (s^2 + w0^2) / (s B), band-stop s -> s B / (s^2 + w0^2), low-pass s -> s / wc, high-pass s -> wc / s.
// `levelDb` is added; a band-stop's power is added to `floorDb` (the depth a real notch reaches).
Response BandpassResponse(Prototype prototype, int poles, double rippleDb, double centreMhz, double bandwidthMhz,
                          double levelDb);
Response BandstopResponse(Prototype prototype, int poles, double rippleDb, double centreMhz, double bandwidthMhz,
                          double levelDb, double floorDb);
Response LowpassResponse(Prototype prototype, int poles, double rippleDb, double cutoffMhz, double levelDb);
Response HighpassResponse(Prototype prototype, int poles, double rippleDb, double cutoffMhz, double levelDb);

// Two identical resonators of bandwidth `resonatorMhz` coupled by `coupling` (k Q: 1 is critical, above 1 gives two
// humps 4 k^2 Q^2 / (1 + k^2 Q^2)^2 deep at the centre): |H| = 2 kQ / |(1 + j x)^2 + (kQ)^2|,
// x = Q (f / f0 - f0 / f); the humps reach `levelDb`.
Response CoupledResonators(double centreMhz, double resonatorMhz, double coupling, double levelDb);

// `response` tilted by `tiltDb` from `fromMhz` to `toMhz` (a detector or cable that tilts the band): half of it
// subtracted at the first, added at the second, linear between them and held beyond.
Response Tilted(Response response, double fromMhz, double toMhz, double tiltDb);

// `response` with a single resonance at `mhz`, `widthMhz` wide at -3 dB and `levelDb` high, added in power.
Response WithSpurious(Response response, double mhz, double widthMhz, double levelDb);

// How a sampled level is read.
enum class Reading {
  Exact,
  Tenths,   // rounded to 0.1 dB
  Live,     // rounded to the instrument's 0.061 dB steps
  WholeDb,  // truncated toward zero to whole dB, as the level table and measurement files keep levels
};

double Read(double db, Reading reading);
analysis::LevelResolution ResolutionOf(Reading reading);

// Points from `fromMhz` in steps of `stepMhz` up to `toMhz`, each read from `response`.
std::vector<analysis::Point> SampleResponse(const Response& response, double fromMhz, double toMhz, double stepMhz,
                                            Reading reading);

// The highest level of the response over a span and where it is (a dense grid, then golden-section search).
struct Extremum {
  double mhz = 0;
  double db = 0;
};
Extremum TrueMaximum(const Response& response, double fromMhz, double toMhz);
Extremum TrueMinimum(const Response& response, double fromMhz, double toMhz);

// The outermost frequencies at which the response crosses `levelDb` over a span: scanned from each end inward on a
// grid of `grid` points to the first point at or above the level, then bisected to 1e-12 MHz. Empty on a side whose
// end is already at or above the level.
struct TrueEdges {
  std::optional<double> low;
  std::optional<double> high;
};
TrueEdges OutermostCrossings(const Response& response, double fromMhz, double toMhz, double levelDb, int grid = 200000);

// The two crossings of `levelDb` nearest to `mhz` on either side, where the response rises to the level (a notch's
// edges): scanned outward from `mhz` and bisected.
TrueEdges CrossingsAround(const Response& response, double fromMhz, double toMhz, double mhz, double levelDb,
                          int grid = 200000);

}  // namespace test_support
