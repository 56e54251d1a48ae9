// The filter figures as text: key=value lines for the console and a table for the window's analysis box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/filter_figures.h"

namespace analysis {

// An uncertainty with `decimals` decimals, rounded up so the stated interval always holds; "inf" when unbounded.
std::string UncertaintyText(double uncertainty, int decimals);

// The figures as key=value lines in their fixed order, each figure K followed by K_uncertainty in its unit and
// decimals: type; peak_mhz, peak_db; for N = 3, 6, 20, 60 bwN_low_mhz, bwN_high_mhz, bwN_khz, centerN_mhz; q3,
// shape_60_6, ripple_db; a low- or high-pass's cutoffN_mhz; a band-stop's notch_mhz, notch_depth_db, notch_bw3_khz;
// with a reference insertion_loss_db; then missing_points, flags (comma-separated: coarse_step, reference_partial)
// and, when coarse, resolving_step_khz. MHz with 6 decimals, kHz with 3, dB with 1, Q and shape factor with 2, a full
// stop always; a figure that is not reached reads "not_reached", and so does its uncertainty.
std::vector<std::string> FigureLines(const FilterFigures& figures);

// One row of the analysis box: what, its value with unit ("not reached" when absent), "±" and its uncertainty, its
// change since the figures before ("(+1.200)", in the value's unit and decimals; empty without them), and "coarse
// step" when the sweep's step does not resolve it.
struct FigureRow {
  std::string label;
  std::string value;
  std::string plusMinus;
  std::string change;
  std::string flag;
};

// The same figures as rows: type, peak, peak level, the -3 dB edges, each band's width and centre (a low- or
// high-pass's cut-offs; a band-stop's notch, depth and width instead), Q, shape factor, ripple, insertion loss, then
// "N point(s) missing", the reference's partial overlap and the resolving step when there are any. With `previous`
// (the figures of the whole curve before, of the same type), each figure's change since them.
std::vector<FigureRow> FigureTable(const FilterFigures& figures, const FilterFigures* previous = nullptr);

}  // namespace analysis
