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

class Rows {
 public:
  void Add(const std::string& label, const std::optional<Figure>& figure, int decimals, const std::string& unit) {
    if (!figure) {
      rows_.push_back({label, "not reached", "", ""});
      return;
    }
    const std::string value = FixedText(figure->value, decimals) + (unit.empty() ? "" : " " + unit);
    rows_.push_back(
        {label, value, "\u00b1" + UncertaintyText(figure->uncertainty, decimals), figure->coarse ? "coarse step" : ""});
  }
  void Add(const std::string& label, const std::string& value) { rows_.push_back({label, value, "", ""}); }
  std::vector<FigureRow> Take() { return std::move(rows_); }

 private:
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

std::vector<FigureRow> FigureTable(const FilterFigures& figures) {
  Rows rows;
  rows.Add("type", TypeText(figures.type));
  rows.Add("peak", figures.peakMhz, kMhzDecimals, "MHz");
  rows.Add("peak level", figures.peakDb, kDbDecimals, "dB");
  if (figures.type == FilterType::Bandstop) {
    const std::optional<Notch>& notch = figures.notch;
    rows.Add("notch", notch ? std::optional(notch->mhz) : std::nullopt, kMhzDecimals, "MHz");
    rows.Add("notch depth", notch ? std::optional(notch->depthDb) : std::nullopt, kDbDecimals, "dB");
    rows.Add("notch -3 dB BW", notch ? notch->bw3Khz : std::nullopt, kKhzDecimals, "kHz");
  } else if (figures.type == FilterType::Bandpass) {
    rows.Add("-3 dB low", figures.bands[0].lowMhz, kMhzDecimals, "MHz");
    rows.Add("-3 dB high", figures.bands[0].highMhz, kMhzDecimals, "MHz");
    for (const Band& band : figures.bands) {
      const std::string depth = std::to_string(-band.depthDb) + " dB";
      rows.Add(depth + " BW", band.widthKhz, kKhzDecimals, "kHz");
      rows.Add(depth + " centre", band.centreMhz, kMhzDecimals, "MHz");
    }
    rows.Add("Q", figures.q3, kRatioDecimals, "");
    rows.Add("shape 60/6", figures.shape606, kRatioDecimals, "");
  } else {
    for (const Band& band : figures.bands)
      rows.Add("cut-off " + std::to_string(-band.depthDb) + " dB", Cutoff(figures, band), kMhzDecimals, "MHz");
  }
  if (figures.type != FilterType::Bandstop) rows.Add("ripple", figures.rippleDb, kDbDecimals, "dB");
  if (figures.insertionLossDb) rows.Add("insertion loss", figures.insertionLossDb, kDbDecimals, "dB");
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
