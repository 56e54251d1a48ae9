// The texts shown for a measured point and for one that timed out, fixed formats with a full stop whatever the locale.
#pragma once

#include <string>

namespace sweep {

// "%11.3f": frequency in MHz right-aligned in eleven characters with three decimals.
std::string FrequencyText(double megahertz);
// "%4.1f": level in dB with one decimal in at least four characters.
std::string LevelText(double decibels);
// "%.3f": frequency in MHz with three decimals and nothing around it, as messages name a point.
std::string MegahertzText(double megahertz);
// Milliseconds as seconds with one decimal, or as many as the value needs up to three: "10.0", "0.3", "0.05".
std::string SecondsText(int milliseconds);

}  // namespace sweep
