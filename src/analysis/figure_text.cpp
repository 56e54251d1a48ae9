// Key=value lines and table rows of the filter figures, with their uncertainties.
#include "analysis/figure_text.h"

#include <cmath>

#include "analysis/curve_csv.h"

namespace analysis {

namespace {

constexpr int kMhzDecimals = 6;
constexpr int kKhzDecimals = 3;
constexpr int kDbDecimals = 1;
constexpr int kRatioDecimals = 2;

// The cut-off of a low- or high-pass at a band: its one edge.
const std::optional<Figure>& Cutoff(const FilterFigures& figures, const Band& band) {
  return figures.type == FilterType::Highpass ? band.lowMhz : band.highMhz;
}

// A resolving step in kHz, rounded down so that it still resolves (a hair below a whole Hz is that Hz).
std::string StepText(double khz) { return FixedText(std::floor(khz * 1000 + 1e-6) / 1000, kKhzDecimals); }

std::string FlagsText(const FilterFigures& figures) {
  std::string flags;
  if (figures.coarseStep) flags += "coarse_step";
  if (figures.referencePartial) flags += std::string(flags.empty() ? "" : ",") + "reference_partial";
  return flags;
}

class Lines {
 public:
  void Add(const std::string& key, const std::optional<Figure>& figure, int decimals) {
    lines_.push_back(key + "=" + FixedText(ValueOf(figure), decimals));
    lines_.push_back(key + "_uncertainty=" +
                     (figure ? UncertaintyText(figure->uncertainty, decimals) : FixedText(std::nullopt, decimals)));
  }
  void Add(const std::string& key, const std::string& value) { lines_.push_back(key + "=" + value); }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// The rows of the table; with the figures before, each figure's change since them.
class Rows {
 public:
  using Pick = std::optional<Figure> (*)(const FilterFigures&);

  Rows(const FilterFigures& figures, const FilterFigures* previous) : figures_(figures), previous_(previous) {}

  void Add(const std::string& label, const std::optional<Figure>& figure, int decimals, const std::string& unit,
           const std::optional<Figure>& before = std::nullopt) {
    if (!figure) {
      rows_.push_back({label, "not reached", "", "", ""});
      return;
    }
    const std::string value = FixedText(figure->value, decimals) + (unit.empty() ? "" : " " + unit);
    std::string change;
    if (before) {
      const std::string delta = FixedText(figure->value - before->value, decimals);
      change = "(" + (delta.front() == '-' ? delta : "+" + delta) + ")";
    }
    rows_.push_back({label, value, "\u00b1" + UncertaintyText(figure->uncertainty, decimals), change,
                     figure->coarse ? "coarse step" : ""});
  }
  // A figure picked from the figures, and its change since the figures before when they are of the same type.
  void Add(const std::string& label, Pick pick, int decimals, const std::string& unit) {
    const bool comparable = previous_ != nullptr && previous_->type == figures_.type;
    Add(label, pick(figures_), decimals, unit, comparable ? pick(*previous_) : std::nullopt);
  }
  void Add(const std::string& label, const std::string& value) { rows_.push_back({label, value, "", "", ""}); }
  std::vector<FigureRow> Take() { return std::move(rows_); }

 private:
  const FilterFigures& figures_;
  const FilterFigures* previous_;
  std::vector<FigureRow> rows_;
};

std::string TypeText(FilterType type) {
  switch (type) {
    case FilterType::Bandpass: return "band-pass";
    case FilterType::Lowpass: return "low-pass";
    case FilterType::Highpass: return "high-pass";
    case FilterType::Bandstop: return "band-stop";
  }
  return "band-pass";
}

}  // namespace

std::string UncertaintyText(double uncertainty, int decimals) {
  if (std::isinf(uncertainty)) return "inf";
  const double scale = std::pow(10.0, decimals);
  // A hair below a whole count of the last decimal is that count, not one more: floating point, not the readings.
  return FixedText(std::ceil(uncertainty * scale - 1e-6) / scale, decimals);
}

std::vector<std::string> FigureLines(const FilterFigures& figures) {
  Lines lines;
  lines.Add("type", FilterTypeName(figures.type));
  lines.Add("peak_mhz", figures.peakMhz, kMhzDecimals);
  lines.Add("peak_db", figures.peakDb, kDbDecimals);
  for (const Band& band : figures.bands) {
    const std::string n = std::to_string(band.depthDb);
    lines.Add("bw" + n + "_low_mhz", band.lowMhz, kMhzDecimals);
    lines.Add("bw" + n + "_high_mhz", band.highMhz, kMhzDecimals);
    lines.Add("bw" + n + "_khz", band.widthKhz, kKhzDecimals);
    lines.Add("center" + n + "_mhz", band.centreMhz, kMhzDecimals);
  }
  lines.Add("q3", figures.q3, kRatioDecimals);
  lines.Add("shape_60_6", figures.shape606, kRatioDecimals);
  lines.Add("ripple_db", figures.rippleDb, kDbDecimals);
  if (figures.type == FilterType::Lowpass || figures.type == FilterType::Highpass) {
    for (const Band& band : figures.bands)
      lines.Add("cutoff" + std::to_string(band.depthDb) + "_mhz", Cutoff(figures, band), kMhzDecimals);
  }
  if (figures.type == FilterType::Bandstop) {
    const std::optional<Notch>& notch = figures.notch;
    lines.Add("notch_mhz", notch ? std::optional(notch->mhz) : std::nullopt, kMhzDecimals);
    lines.Add("notch_depth_db", notch ? std::optional(notch->depthDb) : std::nullopt, kDbDecimals);
    lines.Add("notch_bw3_khz", notch ? notch->bw3Khz : std::nullopt, kKhzDecimals);
  }
  if (figures.insertionLossDb) lines.Add("insertion_loss_db", figures.insertionLossDb, kDbDecimals);
  lines.Add("missing_points", std::to_string(figures.missingPoints));
  lines.Add("flags", FlagsText(figures));
  if (figures.coarseStep && figures.resolvingStepKhz)
    lines.Add("resolving_step_khz", StepText(*figures.resolvingStepKhz));
  return lines.Take();
}

std::vector<FigureRow> FigureTable(const FilterFigures& figures, const FilterFigures* previous) {
  using F = const FilterFigures&;
  Rows rows(figures, previous);
  rows.Add("type", TypeText(figures.type));
  rows.Add(
      "peak", [](F f) { return f.peakMhz; }, kMhzDecimals, "MHz");
  rows.Add(
      "peak level", [](F f) { return f.peakDb; }, kDbDecimals, "dB");
  if (figures.type == FilterType::Bandstop) {
    rows.Add(
        "notch", [](F f) { return f.notch ? std::optional(f.notch->mhz) : std::nullopt; }, kMhzDecimals, "MHz");
    rows.Add(
        "notch depth", [](F f) { return f.notch ? std::optional(f.notch->depthDb) : std::nullopt; }, kDbDecimals, "dB");
    rows.Add(
        "notch -3 dB BW", [](F f) { return f.notch ? f.notch->bw3Khz : std::nullopt; }, kKhzDecimals, "kHz");
  } else if (figures.type == FilterType::Bandpass) {
    rows.Add(
        "-3 dB low", [](F f) { return f.bands[0].lowMhz; }, kMhzDecimals, "MHz");
    rows.Add(
        "-3 dB high", [](F f) { return f.bands[0].highMhz; }, kMhzDecimals, "MHz");
    static constexpr Rows::Pick kWidths[] = {
        [](F f) { return f.bands[0].widthKhz; }, [](F f) { return f.bands[1].widthKhz; },
        [](F f) { return f.bands[2].widthKhz; }, [](F f) { return f.bands[3].widthKhz; }};
    static constexpr Rows::Pick kCentres[] = {
        [](F f) { return f.bands[0].centreMhz; }, [](F f) { return f.bands[1].centreMhz; },
        [](F f) { return f.bands[2].centreMhz; }, [](F f) { return f.bands[3].centreMhz; }};
    for (std::size_t i = 0; i < figures.bands.size(); ++i) {
      const std::string depth = std::to_string(-figures.bands[i].depthDb) + " dB";
      rows.Add(depth + " BW", kWidths[i], kKhzDecimals, "kHz");
      // A band the sweep does not reach takes one row.
      if (figures.bands[i].widthKhz || figures.bands[i].centreMhz)
        rows.Add(depth + " centre", kCentres[i], kMhzDecimals, "MHz");
    }
    rows.Add(
        "Q", [](F f) { return f.q3; }, kRatioDecimals, "");
    rows.Add(
        "shape 60/6", [](F f) { return f.shape606; }, kRatioDecimals, "");
  } else {
    static constexpr Rows::Pick kCutoffs[] = {
        [](F f) { return Cutoff(f, f.bands[0]); }, [](F f) { return Cutoff(f, f.bands[1]); },
        [](F f) { return Cutoff(f, f.bands[2]); }, [](F f) { return Cutoff(f, f.bands[3]); }};
    for (std::size_t i = 0; i < figures.bands.size(); ++i)
      rows.Add("cut-off " + std::to_string(-figures.bands[i].depthDb) + " dB", kCutoffs[i], kMhzDecimals, "MHz");
  }
  if (figures.type != FilterType::Bandstop)
    rows.Add(
        "ripple", [](F f) { return f.rippleDb; }, kDbDecimals, "dB");
  if (figures.insertionLossDb)
    rows.Add(
        "insertion loss", [](F f) { return f.insertionLossDb; }, kDbDecimals, "dB");
  if (figures.missingPoints > 0) {
    const int n = figures.missingPoints;
    rows.Add("missing", std::to_string(n) + (n == 1 ? " point missing" : " points missing"));
  }
  if (figures.referencePartial) rows.Add("reference", "overlap only");
  if (figures.coarseStep && figures.resolvingStepKhz)
    rows.Add("step", "coarse: " + StepText(*figures.resolvingStepKhz) + " kHz resolves");
  return rows.Take();
}

}  // namespace analysis
