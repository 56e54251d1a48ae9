// The top plateau, the outermost crossings with the interval their readings allow, the filter type, and the figures
// built from them.
#include "analysis/filter_figures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "analysis/reference_difference.h"
#include "common/app_error.h"

namespace analysis {

namespace {

constexpr double kCoarseSpanDb = 3;    // a crossing between points further apart than this in level is not resolved
constexpr double kStepsPerBand = 10;   // nor is a band narrower than this many steps
constexpr double kPassBandDepths = 6;  // bands down to this depth end only where a dip passes twice their depth
constexpr double kNotchDb = 6;         // a band-stop: both ends within this of the top, the notch this far down
constexpr double kToleranceDb = 1e-9;  // levels computed in floating point that should be equal
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A measured point with the bounds of its true level.
struct Sample {
  double mhz = 0;
  double db = 0;
  double lo = 0;
  double hi = 0;
};
using Samples = std::vector<Sample>;
using Index = std::ptrdiff_t;

Index Size(const Samples& samples) { return static_cast<Index>(samples.size()); }

// The finer of two resolving steps.
std::optional<double> Finer(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Marks `figure` coarse with the step that resolves a level change of `spanDb` across `stepMhz`.
void MarkSpan(Figure& figure, double spanDb, double stepMhz) {
  if (spanDb <= kCoarseSpanDb) return;
  figure.coarse = true;
  figure.resolvingStepKhz = Finer(figure.resolvingStepKhz, stepMhz * 1000 * kCoarseSpanDb / spanDb);
}

// `figure` coarse also when `source` is.
void Inherit(Figure& figure, const Figure& source) {
  figure.coarse = figure.coarse || source.coarse;
  figure.resolvingStepKhz = Finer(figure.resolvingStepKhz, source.resolvingStepKhz);
}

// Inherits the coarseness of the figures it was computed from.
Figure Derived(double value, double uncertainty, std::initializer_list<const Figure*> from) {
  Figure figure{value, uncertainty, false, std::nullopt};
  for (const Figure* source : from) Inherit(figure, *source);
  return figure;
}

struct Prepared {
  Samples samples;
  int missing = 0;
  bool referencePartial = false;
};

// The measured points in frequency order with their level bounds; with a reference, the points inside its span as
// their difference to it.
Prepared Prepare(std::span<const Point> points, LevelResolution resolution, const AnalysisOptions& options) {
  Prepared prepared;
  const std::vector<Point> sorted = SortedByFrequency(points);
  prepared.samples.reserve(sorted.size());
  std::vector<Point> reference;
  if (!options.reference.empty()) {
    for (const Point& point : SortedByFrequency(options.reference))
      if (!point.missing) reference.push_back(point);
  }
  ReferenceWalk walk(reference);
  for (const Point& point : sorted) {
    if (point.missing) {
      ++prepared.missing;
      continue;
    }
    const LevelBounds bounds = BoundsOfReading(point.db, resolution);
    if (options.reference.empty()) {
      prepared.samples.push_back({point.mhz, point.db, bounds.lo, bounds.hi});
      continue;
    }
    const auto place = walk.Place(point.mhz);
    if (!place) {
      prepared.referencePartial = true;
      continue;
    }
    const auto at = [&place](double below, double above) { return below + place->fraction * (above - below); };
    const LevelBounds below = BoundsOfReading(place->below->db, options.referenceResolution);
    const LevelBounds above = BoundsOfReading(place->above->db, options.referenceResolution);
    prepared.samples.push_back({point.mhz, point.db - at(place->below->db, place->above->db),
                                bounds.lo - at(below.hi, above.hi), bounds.hi - at(below.lo, above.lo)});
  }
  return prepared;
}

// The curve upside down: its lowest point becomes its top.
Samples Negated(const Samples& samples) {
  Samples negated;
  negated.reserve(samples.size());
  for (const Sample& s : samples) negated.push_back({s.mhz, -s.db, -s.hi, -s.lo});
  return negated;
}

// The highest sample, the plateau around it (the neighbouring samples whose bounds reach the highest's lower bound)
// and the bounds of the true peak level.
struct Top {
  Index index = 0;  // the first highest sample
  Figure mhz;       // the middle of the plateau
  Figure db;        // the highest level
  double levelLo = 0;
  double levelHi = 0;
};

// How far the true peak may rise above the samples between them: a parabola whose vertex lies within half a step
// of the middle of the plateau rises above it at most a quarter of the larger drop to its neighbours. A top that
// drops more than kCoarseSpanDb within a step is sharper than a parabola fits, so twice that is allowed there.
// Nothing where the middle lies at the curve's end.
double PeakAllowance(const Samples& s, Index middle) {
  if (middle == 0 || middle + 1 >= Size(s)) return 0;
  const double drop = s[middle].db - std::min(s[middle - 1].db, s[middle + 1].db);
  return std::max(0.0, drop) / (drop > kCoarseSpanDb ? 2 : 4);
}

Top FindTop(const Samples& s) {
  Top top;
  const Index n = Size(s);
  for (Index i = 1; i < n; ++i)
    if (s[i].db > s[top.index].db) top.index = i;
  const Sample& highest = s[top.index];
  const double floor = highest.lo - kToleranceDb;
  Index first = top.index;
  while (first > 0 && s[first - 1].hi >= floor) --first;
  Index last = top.index;
  while (last + 1 < n && s[last + 1].hi >= floor) ++last;
  const double middle = (s[first].mhz + s[last].mhz) / 2;
  const double outerLow = first > 0 ? s[first - 1].mhz : s[first].mhz;
  const double outerHigh = last + 1 < n ? s[last + 1].mhz : s[last].mhz;
  top.mhz = {middle, std::max(middle - outerLow, outerHigh - middle), false, std::nullopt};

  top.levelLo = -kInfinity;
  top.levelHi = -kInfinity;
  for (const Sample& sample : s) {
    top.levelLo = std::max(top.levelLo, sample.lo);
    top.levelHi = std::max(top.levelHi, sample.hi);
  }
  // A top of one or two points that drops steeply to the points beyond: the true peak may lie between samples.
  for (const Index outer : {first - 1, last + 1}) {
    if (outer < 0 || outer >= n || last - first >= 2) continue;
    const Index inner = outer < first ? first : last;
    MarkSpan(top.mhz, highest.db - s[outer].db, std::abs(s[inner].mhz - s[outer].mhz));
  }
  top.levelHi += PeakAllowance(s, (first + last) / 2);
  top.db = {highest.db, std::max(highest.db - top.levelLo, top.levelHi - highest.db), top.mhz.coarse,
            top.mhz.resolvingStepKhz};
  return top;
}

// How far a crossing found by a straight line between samples a and c (neighbours) may be from the true one: the
// level error of linear interpolation, at most |f''| h^2 / 8, over the segment's slope, doubled for safety; f'' is
// taken from the second divided differences at both ends. At most the whole segment, and the whole segment where
// it spans more than kCoarseSpanDb: a straight line says nothing about a curve that bends that much within a step.
double InterpolationAllowance(const Samples& s, Index a, Index c) {
  const double h = std::abs(s[c].mhz - s[a].mhz);
  if (h == 0) return 0;
  const double delta = std::abs(s[a].db - s[c].db);
  if (delta == 0 || delta > kCoarseSpanDb) return h;
  double curvature = 0;
  for (const Index i : {a, c}) {
    if (i == 0 || i + 1 >= Size(s)) continue;
    const double h0 = s[i].mhz - s[i - 1].mhz;
    const double h1 = s[i + 1].mhz - s[i].mhz;
    if (h0 <= 0 || h1 <= 0) continue;
    const double second = 2 * ((s[i + 1].db - s[i].db) / h1 - (s[i].db - s[i - 1].db) / h0) / (h0 + h1);
    curvature = std::max(curvature, std::abs(second));
  }
  return std::min(h, curvature * h * h * h / (4 * delta));
}

// The true line lies in [lo, hi].
struct Line {
  double lo = 0;
  double hi = 0;
};

struct Crossing {
  Figure mhz;
  Index outer = 0;  // the sample beyond which every level is at or below the line
};

// Where a straight line from level va at sample a to vc at sample c meets `level` (va >= level >= vc).
double Meet(const Samples& s, Index a, Index c, double va, double vc, double level) {
  if (va - vc <= 0) return s[a].mhz;
  return s[a].mhz + (va - level) / (va - vc) * (s[c].mhz - s[a].mhz);
}

// The outermost crossing of `line` from sample `from` (the top) toward sample `to` in direction dir (+1 up, -1 down
// in frequency): the frequency beyond which the level stays below the line. It lies after the last sample surely at
// or above the line and before the first sample after which none can be above it; inside that bracket, straight
// lines through the lower bounds (against the line's upper bound) and the upper bounds (against its lower bound)
// narrow it, each widened by its interpolation allowance. Empty when the last sample of the range may still be
// above the line.
std::optional<Crossing> OutermostCrossing(const Samples& s, Index from, Index to, int dir, Line line) {
  Index j = to;
  while (j != from && !(s[j].hi > line.lo)) j -= dir;
  if (j == to || !(s[j].hi > line.lo)) return std::nullopt;
  const Index b = j + dir;
  Index k = j;
  while (k != from && !(s[k].lo >= line.hi)) k -= dir;
  const bool surelyAbove = s[k].lo >= line.hi;

  const double xOuter = Meet(s, j, b, s[j].hi, s[b].hi, line.lo);
  const double xInner = surelyAbove ? Meet(s, k, k + dir, s[k].lo, s[k + dir].lo, line.hi) : s[k].mhz;
  const double allowOuter = InterpolationAllowance(s, j, b);
  const double allowInner = surelyAbove ? InterpolationAllowance(s, k, k + dir) : 0;
  // Distances outward (dir x frequency), so both sides read alike.
  double inner = std::max(dir * xInner - allowInner, dir * s[k].mhz);
  double outer = std::min(dir * xOuter + allowOuter, dir * s[b].mhz);
  if (inner > outer) std::swap(inner, outer);
  Crossing crossing{{dir * (inner + outer) / 2, (outer - inner) / 2, false, std::nullopt}, b};
  for (Index i = k; i != b; i += dir)
    MarkSpan(crossing.mhz, std::abs(s[i].db - s[i + dir].db), std::abs(s[i + dir].mhz - s[i].mhz));
  return crossing;
}

// The last sample of the region around `top` in direction dir: the first at or below `floor`, or the curve's end.
Index RegionEnd(const Samples& s, Index top, int dir, double floor) {
  Index i = top;
  while (i + dir >= 0 && i + dir < Size(s)) {
    i += dir;
    if (s[i].db <= floor) return i;
  }
  return i;
}

struct Edges {
  std::optional<Crossing> low;
  std::optional<Crossing> high;
};

// The crossings of the line `depthDb` below the top (coarse too where the top is). Bands down to kPassBandDepths are
// the pass band: a dip that stays above twice the depth below the top is inside them. Deeper bands are attenuation
// bands: their edges are the outermost crossings of the whole curve, so a spurious response above the line counts.
Edges FindEdges(const Samples& s, const Top& top, double depthDb) {
  const double floor = depthDb <= kPassBandDepths ? s[top.index].db - 2 * depthDb : -kInfinity;
  const Line line{top.levelLo - depthDb, top.levelHi - depthDb};
  Edges edges{OutermostCrossing(s, top.index, RegionEnd(s, top.index, -1, floor), -1, line),
              OutermostCrossing(s, top.index, RegionEnd(s, top.index, +1, floor), +1, line)};
  for (std::optional<Crossing>* edge : {&edges.low, &edges.high})
    if (*edge) Inherit((*edge)->mhz, top.db);
  return edges;
}

// The width in kHz between two crossings, coarse also when fewer than kStepsPerBand steps span it.
Figure Width(const Samples& s, const Crossing& low, const Crossing& high) {
  const double khz = (high.mhz.value - low.mhz.value) * 1000;
  Figure width = Derived(khz, (low.mhz.uncertainty + high.mhz.uncertainty) * 1000, {&low.mhz, &high.mhz});
  double stepMhz = 0;
  for (Index i = low.outer; i < high.outer; ++i) stepMhz = std::max(stepMhz, s[i + 1].mhz - s[i].mhz);
  if (khz < kStepsPerBand * stepMhz * 1000) {
    width.coarse = true;
    width.resolvingStepKhz = Finer(width.resolvingStepKhz, std::max(khz, 0.0) / kStepsPerBand);
  }
  return width;
}

// The geometric mean of two edges and the widest it can be off, given their uncertainties.
std::optional<Figure> Centre(const Figure& low, const Figure& high) {
  if (low.value <= 0 || high.value <= 0) return std::nullopt;
  const double centre = std::sqrt(low.value * high.value);
  const double most = std::sqrt((low.value + low.uncertainty) * (high.value + high.uncertainty));
  const double least =
      std::sqrt(std::max(0.0, low.value - low.uncertainty) * std::max(0.0, high.value - high.uncertainty));
  return Derived(centre, std::max(most - centre, centre - least), {&low, &high});
}

// a / b, b above zero, and how far it can be off given both uncertainties (unbounded when b may be zero).
std::optional<Figure> Ratio(const std::optional<Figure>& a, const std::optional<Figure>& b) {
  if (!a || !b || b->value <= 0) return std::nullopt;
  const double ratio = a->value / b->value;
  const double least = (a->value - a->uncertainty) / (b->value + b->uncertainty);
  // A divisor that may be zero to within rounding leaves the ratio unbounded, not merely huge.
  const double smallest = b->value - b->uncertainty;
  const double most = smallest > b->value * 1e-9 ? (a->value + a->uncertainty) / smallest : kInfinity;
  return Derived(ratio, std::max(most - ratio, ratio - least), {&*a, &*b});
}

// The pass band's ripple between two frequencies (exclusive): the depth of its deepest valley below the lower of the
// highest points on either side of it. A valley is a point with higher points on both sides, deeper below the lower
// of them than its own level's resolution (so plateaus of rounded readings are no ripple). Measured from the lower
// side, a dip of noise on a skirt is as deep as the noise, not as deep as the skirt has fallen from the top; a
// Chebyshev filter's valleys lie their ripple below the humps around them. Without a valley the ripple is 0 and
// could be as large as a valley the readings would not show.
std::optional<Figure> Ripple(const Samples& s, const Top& top, double fromMhz, double toMhz, const Figure& basis) {
  Index first = 0;
  while (first < Size(s) && s[first].mhz <= fromMhz) ++first;
  Index last = Size(s) - 1;
  while (last >= 0 && s[last].mhz >= toMhz) --last;
  if (last < first) return std::nullopt;
  // The highest point after each point (none after the last).
  std::vector<Index> highestAfter(static_cast<std::size_t>(last - first + 1), -1);
  Index highest = -1;
  for (Index i = last; i >= first; --i) {
    highestAfter[static_cast<std::size_t>(i - first)] = highest;
    if (highest < 0 || s[i].db > s[highest].db) highest = i;
  }
  std::optional<Index> valley;
  Index valleyHump = -1;
  Index highestBefore = -1;
  double deepest = 0;
  double widest = 0;
  double lowReach = 0;
  for (Index i = first; i <= last; ++i) {
    const double width = s[i].hi - s[i].lo;
    widest = std::max(widest, width);
    lowReach = std::max(lowReach, s[i].db - s[i].lo);
    const Index after = highestAfter[static_cast<std::size_t>(i - first)];
    if (highestBefore >= 0 && after >= 0) {
      const Index hump = s[highestBefore].db <= s[after].db ? highestBefore : after;
      const double depth = s[hump].db - s[i].db;
      if (depth > width + kToleranceDb && depth > deepest) valley = i, valleyHump = hump, deepest = depth;
    }
    if (highestBefore < 0 || s[i].db > s[highestBefore].db) highestBefore = i;
  }
  if (!valley) return Derived(0, widest + (top.levelHi - top.db.value) + lowReach, {&basis});
  const Sample& v = s[*valley];
  const Sample& hump = s[valleyHump];
  // A hump may peak between its samples by as much as the top may.
  const double least = std::max(0.0, hump.lo - v.hi);
  const double most = hump.hi + (top.levelHi - top.db.value) - v.lo;
  return Derived(deepest, std::max(deepest - least, most - deepest), {&basis});
}

// A band-stop's notch: the bottom plateau (the top of the curve upside down), its depth below the lower of the two
// shoulders (the highest level on each side) and its width 3 dB below that shoulder; inside that width a bump that
// stays below the shoulder is part of the notch.
std::optional<Notch> FindNotch(const Samples& s) {
  const Samples upsideDown = Negated(s);
  const Top bottom = FindTop(upsideDown);
  struct Shoulder {
    double db = -kInfinity;
    double lo = -kInfinity;
    double hi = -kInfinity;
  };
  Shoulder sides[2];
  for (Index i = 0; i < Size(s); ++i) {
    if (i == bottom.index) continue;
    Shoulder& side = sides[i < bottom.index ? 0 : 1];
    side.db = std::max(side.db, s[i].db);
    side.lo = std::max(side.lo, s[i].lo);
    side.hi = std::max(side.hi, s[i].hi);
  }
  const bool both = sides[0].db > -kInfinity && sides[1].db > -kInfinity;
  if (sides[0].db == -kInfinity && sides[1].db == -kInfinity) return std::nullopt;
  const auto lower = [&](double Shoulder::*field) {
    return both ? std::min(sides[0].*field, sides[1].*field) : std::max(sides[0].*field, sides[1].*field);
  };
  const double shoulder = lower(&Shoulder::db);
  const double notchDb = -bottom.db.value;
  const double notchLo = -bottom.levelHi;
  const double notchHi = -bottom.levelLo;
  const double depth = shoulder - notchDb;
  Notch notch{
      bottom.mhz,
      Derived(depth, std::max(depth - (lower(&Shoulder::lo) - notchHi), (lower(&Shoulder::hi) - notchLo) - depth),
              {&bottom.db}),
      std::nullopt};
  const Line line{3 - lower(&Shoulder::hi), 3 - lower(&Shoulder::lo)};
  const auto low = OutermostCrossing(upsideDown, bottom.index, RegionEnd(upsideDown, bottom.index, -1, -shoulder), -1,
                                     line);
  const auto high = OutermostCrossing(upsideDown, bottom.index, RegionEnd(upsideDown, bottom.index, +1, -shoulder), +1,
                                      line);
  if (low && high) notch.bw3Khz = Width(upsideDown, *low, *high);
  return notch;
}

// Band-stop when both ends lie near the top with a notch well below the lower shoulder between them; otherwise by
// the -3 dB edges the pass band reaches: both a band-pass, only the upper a low-pass, only the lower a high-pass,
// neither (a flat curve) a band-pass.
FilterType DetectType(const Samples& s, const Edges& edges3) {
  const Index n = Size(s);
  double top = -kInfinity;
  Index lowest = 0;
  for (Index i = 0; i < n; ++i) {
    top = std::max(top, s[i].db);
    if (s[i].db < s[lowest].db) lowest = i;
  }
  if (n >= 3 && s.front().db >= top - kNotchDb && s.back().db >= top - kNotchDb && lowest > 0 && lowest < n - 1) {
    double shoulders[2] = {-kInfinity, -kInfinity};
    for (Index i = 0; i < n; ++i) {
      double& shoulder = shoulders[i < lowest ? 0 : 1];
      shoulder = std::max(shoulder, s[i].db);
    }
    if (std::min(shoulders[0], shoulders[1]) - s[lowest].db >= kNotchDb) return FilterType::Bandstop;
  }
  if (edges3.low.has_value() == edges3.high.has_value()) return FilterType::Bandpass;
  return edges3.high ? FilterType::Lowpass : FilterType::Highpass;
}

// Every figure there, to gather their coarseness.
template <class Visit>
void EachFigure(FilterFigures& figures, Visit visit) {
  const auto maybe = [&visit](std::optional<Figure>& figure) {
    if (figure) visit(*figure);
  };
  maybe(figures.peakMhz);
  maybe(figures.peakDb);
  for (Band& band : figures.bands) {
    maybe(band.lowMhz);
    maybe(band.highMhz);
    maybe(band.widthKhz);
    maybe(band.centreMhz);
  }
  maybe(figures.q3);
  maybe(figures.shape606);
  maybe(figures.rippleDb);
  if (figures.notch) {
    visit(figures.notch->mhz);
    visit(figures.notch->depthDb);
    maybe(figures.notch->bw3Khz);
  }
  maybe(figures.insertionLossDb);
}

}  // namespace

std::string FilterTypeName(FilterType type) {
  switch (type) {
    case FilterType::Bandpass: return "bandpass";
    case FilterType::Lowpass: return "lowpass";
    case FilterType::Highpass: return "highpass";
    case FilterType::Bandstop: return "bandstop";
  }
  return "bandpass";
}

FilterType ParseFilterType(std::string_view name) {
  for (const FilterType type : {FilterType::Bandpass, FilterType::Lowpass, FilterType::Highpass, FilterType::Bandstop})
    if (name == FilterTypeName(type)) return type;
  throw common::AppError("'" + std::string(name) + "' is not a filter type: bandpass, lowpass, highpass or bandstop");
}

FilterFigures AnalyseResponse(std::span<const Point> points, LevelResolution resolution,
                              const AnalysisOptions& options) {
  FilterFigures figures;
  for (std::size_t i = 0; i < kDepthsDb.size(); ++i) figures.bands[i].depthDb = kDepthsDb[i];
  Prepared prepared = Prepare(points, resolution, options);
  const Samples& s = prepared.samples;
  figures.missingPoints = prepared.missing;
  figures.referencePartial = prepared.referencePartial;
  figures.type = options.type.value_or(FilterType::Bandpass);
  if (s.empty()) return figures;

  const Top top = FindTop(s);
  figures.peakMhz = top.mhz;
  figures.peakDb = top.db;
  std::array<Edges, kDepthsDb.size()> edges;
  for (std::size_t i = 0; i < kDepthsDb.size(); ++i) edges[i] = FindEdges(s, top, kDepthsDb[i]);
  figures.type = options.type.value_or(DetectType(s, edges[0]));

  if (figures.type == FilterType::Bandstop) {
    figures.notch = FindNotch(s);
  } else {
    for (std::size_t i = 0; i < kDepthsDb.size(); ++i) {
      Band& band = figures.bands[i];
      const Edges& edge = edges[i];
      if (edge.low && figures.type != FilterType::Lowpass) band.lowMhz = edge.low->mhz;
      if (edge.high && figures.type != FilterType::Highpass) band.highMhz = edge.high->mhz;
      if (band.lowMhz && band.highMhz) {
        band.widthKhz = Width(s, *edge.low, *edge.high);
        band.centreMhz = Centre(*band.lowMhz, *band.highMhz);
      }
    }
    const Band& band3 = figures.bands[0];
    const bool lowOpen = figures.type == FilterType::Lowpass;
    const bool highOpen = figures.type == FilterType::Highpass;
    if ((band3.lowMhz || lowOpen) && (band3.highMhz || highOpen)) {
      const Figure& basis = band3.widthKhz ? *band3.widthKhz : band3.lowMhz ? *band3.lowMhz : *band3.highMhz;
      figures.rippleDb = Ripple(s, top, lowOpen ? -kInfinity : band3.lowMhz->value,
                                highOpen ? kInfinity : band3.highMhz->value, basis);
    }
    std::optional<Figure> width3;
    if (band3.widthKhz)
      width3 = Figure{band3.widthKhz->value / 1000, band3.widthKhz->uncertainty / 1000, band3.widthKhz->coarse,
                      band3.widthKhz->resolvingStepKhz};
    figures.q3 = Ratio(band3.centreMhz, width3);
    figures.shape606 = Ratio(figures.bands[3].widthKhz, figures.bands[1].widthKhz);
  }
  if (!options.reference.empty()) figures.insertionLossDb = Derived(-top.db.value, top.db.uncertainty, {&top.db});

  EachFigure(figures, [&figures](const Figure& figure) {
    if (!figure.coarse) return;
    figures.coarseStep = true;
    figures.resolvingStepKhz = Finer(figures.resolvingStepKhz, figure.resolvingStepKhz);
  });
  return figures;
}

}  // namespace analysis
