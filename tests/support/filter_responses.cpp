// Filter responses through the poles of their low-pass prototypes, sampled curves, and their figures on the formula.
#include "filter_responses.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace test_support {

namespace {

using Complex = std::complex<double>;

// The prototype's poles and gain, so that its highest pass-band level is 0 dB.
struct LowpassPrototype {
  std::vector<Complex> poles;
  double gain = 1;

  LowpassPrototype(Prototype prototype, int n, double rippleDb) {
    const double pi = std::numbers::pi;
    if (prototype == Prototype::Butterworth) {
      for (int k = 1; k <= n; ++k) poles.push_back(std::polar(1.0, pi / 2 + (2.0 * k - 1) * pi / (2.0 * n)));
    } else {
      const double epsilon = std::sqrt(std::pow(10.0, rippleDb / 10) - 1);
      const double a = std::asinh(1 / epsilon) / n;
      for (int k = 1; k <= n; ++k) {
        const double theta = (2.0 * k - 1) * pi / (2.0 * n);
        poles.push_back({-std::sinh(a) * std::sin(theta), std::cosh(a) * std::cos(theta)});
      }
    }
    Complex product = 1;
    for (const Complex& p : poles) product *= -p;
    gain = std::abs(product);
    // An even-order Chebyshev starts at its ripple's bottom: its peaks, not its level at 0, are 0 dB.
    if (prototype == Prototype::Chebyshev && n % 2 == 0) gain /= std::pow(10.0, rippleDb / 20);
  }

  double LevelDb(Complex s) const {
    Complex denominator = 1;
    for (const Complex& p : poles) denominator *= s - p;
    return 20 * std::log10(gain / std::abs(denominator));
  }
};

}  // namespace

Response BandpassResponse(Prototype prototype, int poles, double rippleDb, double centreMhz, double bandwidthMhz,
                          double levelDb) {
  const LowpassPrototype lowpass(prototype, poles, rippleDb);
  return [=](double mhz) {
    const Complex s(0, mhz);
    return levelDb + lowpass.LevelDb((s * s + centreMhz * centreMhz) / (s * bandwidthMhz));
  };
}

Response BandstopResponse(Prototype prototype, int poles, double rippleDb, double centreMhz, double bandwidthMhz,
                          double levelDb, double floorDb) {
  const LowpassPrototype lowpass(prototype, poles, rippleDb);
  return [=](double mhz) {
    const Complex s(0, mhz);
    const Complex transformed = s * bandwidthMhz / (s * s + centreMhz * centreMhz);
    const double power = std::pow(10.0, lowpass.LevelDb(transformed) / 10) + std::pow(10.0, floorDb / 10);
    return levelDb + 10 * std::log10(power);
  };
}

Response LowpassResponse(Prototype prototype, int poles, double rippleDb, double cutoffMhz, double levelDb) {
  const LowpassPrototype lowpass(prototype, poles, rippleDb);
  return [=](double mhz) { return levelDb + lowpass.LevelDb(Complex(0, mhz / cutoffMhz)); };
}

Response HighpassResponse(Prototype prototype, int poles, double rippleDb, double cutoffMhz, double levelDb) {
  const LowpassPrototype lowpass(prototype, poles, rippleDb);
  return [=](double mhz) { return levelDb + lowpass.LevelDb(cutoffMhz / Complex(0, mhz)); };
}

Response CoupledResonators(double centreMhz, double resonatorMhz, double coupling, double levelDb) {
  const double q = centreMhz / resonatorMhz;
  // Critical or under-coupled pairs peak at the centre at 2 kQ / (1 + (kQ)^2); over-coupled ones reach 1.
  const double peak = coupling >= 1 ? 1 : 2 * coupling / (1 + coupling * coupling);
  return [=](double mhz) {
    const double x = q * (mhz / centreMhz - centreMhz / mhz);
    const Complex one(1, x);
    return levelDb + 20 * std::log10(2 * coupling / std::abs(one * one + coupling * coupling) / peak);
  };
}

Response Tilted(Response response, double fromMhz, double toMhz, double tiltDb) {
  return [=](double mhz) {
    const double across = (std::clamp(mhz, fromMhz, toMhz) - fromMhz) / (toMhz - fromMhz);
    return response(mhz) + tiltDb * (across - 0.5);
  };
}

Response WithSpurious(Response response, double mhz, double widthMhz, double levelDb) {
  return [=](double f) {
    const double x = 2 * (f - mhz) / widthMhz;
    const double spurious = std::pow(10.0, levelDb / 10) / (1 + x * x);
    return 10 * std::log10(std::pow(10.0, response(f) / 10) + spurious);
  };
}

double Read(double db, Reading reading) {
  switch (reading) {
    case Reading::Exact: return db;
    case Reading::Tenths: return std::round(db * 10) / 10;
    case Reading::Live: return std::round(db / 0.061) * 0.061;
    case Reading::WholeDb: return std::trunc(db);
  }
  return db;
}

analysis::LevelResolution ResolutionOf(Reading reading) {
  switch (reading) {
    case Reading::Exact: return analysis::kExactLevels;
    case Reading::Tenths: return {0.1, analysis::LevelRounding::Nearest};
    case Reading::Live: return analysis::kLiveLevels;
    case Reading::WholeDb: return analysis::kWholeDbLevels;
  }
  return analysis::kExactLevels;
}

std::vector<analysis::Point> SampleResponse(const Response& response, double fromMhz, double toMhz, double stepMhz,
                                            Reading reading) {
  std::vector<analysis::Point> points;
  for (long i = 0;; ++i) {
    const double mhz = fromMhz + static_cast<double>(i) * stepMhz;
    if (mhz > toMhz + stepMhz * 1e-9) break;
    points.push_back({mhz, Read(response(mhz), reading)});
  }
  return points;
}

namespace {

Extremum GoldenSection(const Response& level, double from, double to, int grid) {
  const double step = (to - from) / grid;
  int best = 0;
  for (int i = 1; i <= grid; ++i)
    if (level(from + step * i) > level(from + step * best)) best = i;
  double a = std::max(from, from + step * (best - 1));
  double b = std::min(to, from + step * (best + 1));
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  while (b - a > 1e-12) {
    const double c = b - ratio * (b - a);
    const double d = a + ratio * (b - a);
    if (level(c) > level(d)) b = d;
    else a = c;
  }
  const double mhz = (a + b) / 2;
  const double found = level(mhz);
  // The grid's best point stands when the search found nothing higher (a peak at the span's end).
  if (level(from + step * best) > found) return {from + step * best, level(from + step * best)};
  return {mhz, found};
}

// Where the response crosses `levelDb` between `below` (under it) and `above` (at or above it).
double Bisect(const Response& response, double below, double above, double levelDb) {
  while (std::abs(above - below) > 1e-12) {
    const double middle = (below + above) / 2;
    (response(middle) >= levelDb ? above : below) = middle;
  }
  return (below + above) / 2;
}

}  // namespace

Extremum TrueMaximum(const Response& response, double fromMhz, double toMhz) {
  return GoldenSection(response, fromMhz, toMhz, 200000);
}

Extremum TrueMinimum(const Response& response, double fromMhz, double toMhz) {
  const Extremum lowest = GoldenSection([&](double mhz) { return -response(mhz); }, fromMhz, toMhz, 200000);
  return {lowest.mhz, -lowest.db};
}

TrueEdges OutermostCrossings(const Response& response, double fromMhz, double toMhz, double levelDb, int grid) {
  TrueEdges edges;
  const double step = (toMhz - fromMhz) / grid;
  if (response(fromMhz) < levelDb) {
    for (int i = 1; i <= grid; ++i) {
      if (response(fromMhz + step * i) >= levelDb) {
        edges.low = Bisect(response, fromMhz + step * (i - 1), fromMhz + step * i, levelDb);
        break;
      }
    }
  }
  if (response(toMhz) < levelDb) {
    for (int i = 1; i <= grid; ++i) {
      if (response(toMhz - step * i) >= levelDb) {
        edges.high = Bisect(response, toMhz - step * (i - 1), toMhz - step * i, levelDb);
        break;
      }
    }
  }
  return edges;
}

TrueEdges CrossingsAround(const Response& response, double fromMhz, double toMhz, double mhz, double levelDb,
                          int grid) {
  TrueEdges edges;
  const double step = (toMhz - fromMhz) / grid;
  for (double f = mhz; f - step >= fromMhz; f -= step) {
    if (response(f - step) >= levelDb) {
      edges.low = Bisect(response, f, f - step, levelDb);
      break;
    }
  }
  for (double f = mhz; f + step <= toMhz; f += step) {
    if (response(f + step) >= levelDb) {
      edges.high = Bisect(response, f, f + step, levelDb);
      break;
    }
  }
  return edges;
}

}  // namespace test_support
