// Fuzzes the text-to-number conversion with both separators, and the general format with arbitrary doubles: the
// parser agrees with a grammar check plus C's strtod, the two parse functions agree, errors carry their message, and
// a formatted number reads back to the same text.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

#include "fuzz_check.h"
#include "common/app_error.h"
#include "sweep/number_text.h"

namespace {

// The general format rounds to 15 digits; above this the text rounds past the largest double and reads back as an
// overflow, which the reader reports instead of returning infinity.
constexpr double kLargestRoundTrip = 1.79769313486231e308;

// A finite value's text reads back as a value with the same text: 15 significant digits survive a double.
void CheckRoundTrip(double value, char separator) {
  if (!std::isfinite(value) || std::fabs(value) > kLargestRoundTrip) return;
  const std::string text = sweep::number_text::FormatGeneral(value, separator);
  FUZZ_REQUIRE(text.find(separator == '.' ? ',' : '.') == std::string::npos);
  const std::optional<double> back = sweep::number_text::TryParseFloat(text, separator);
  FUZZ_REQUIRE(back.has_value());
  FUZZ_REQUIRE(sweep::number_text::FormatGeneral(*back, separator) == text);
  // 15 significant digits: the value read back lies within a rounding step of the one formatted.
  FUZZ_REQUIRE(std::fabs(*back - value) <= std::fabs(value) * 1e-14);
}

constexpr std::size_t kLongestModelText = 512;

// What the documented grammar and strtod make of a text: spaces (the space character only), a sign, digits with an
// optional separator and digits (a lone separator reads as 0), an exponent whose digits may be missing, spaces.
struct ModelParse {
  bool valid = false;
  bool overflow = false;
  bool underflow = false;  // strtod reports a result too small for a normal double
  double value = 0;
};

ModelParse ParseByGrammar(const std::string& text, char separator) {
  static const std::regex kDot(R"(^ *([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?)([0-9]*))? *$)");
  static const std::regex kComma(R"(^ *([+-]?)([0-9]*)(?:,([0-9]*))?(?:[eE]([+-]?)([0-9]*))? *$)");
  std::smatch match;
  if (!std::regex_match(text, match, separator == '.' ? kDot : kComma)) return {};
  const bool hasSeparator = match[3].matched;
  if (match[2].length() == 0 && !hasSeparator) return {};  // no digit and no separator: not a number
  // Exponent digits beyond what strtod needs are cut to a bound that keeps its meaning (infinite or zero).
  std::string exponent = match[5].str();
  const std::size_t firstNonZero = exponent.find_first_not_of('0');
  exponent = firstNonZero == std::string::npos ? "0" : exponent.substr(firstNonZero);
  if (exponent.size() > 15) exponent = "999999999999999";
  const std::string c = match[1].str() + (match[2].length() ? match[2].str() : "0") + "." + match[3].str() + "e" +
                        match[4].str() + exponent;
  errno = 0;
  ModelParse parsed;
  parsed.valid = true;
  parsed.value = std::strtod(c.c_str(), nullptr);
  parsed.overflow = std::isinf(parsed.value);
  parsed.underflow = errno == ERANGE && !parsed.overflow;
  return parsed;
}

void CheckText(const std::string& text, char separator) {
  const std::optional<double> tried = sweep::number_text::TryParseFloat(text, separator);
  std::optional<double> parsed;
  std::string error;
  try {
    parsed = sweep::number_text::ParseFloat(text, separator);
  } catch (const common::AppError& e) {
    error = e.what();
  }
  FUZZ_REQUIRE(parsed.has_value() == tried.has_value());

  // std::regex recurses per character: longer texts are left to the other properties.
  if (text.size() <= kLongestModelText) {
    const ModelParse model = ParseByGrammar(text, separator);
    FUZZ_REQUIRE(parsed.has_value() == (model.valid && !model.overflow));
    if (parsed && !model.underflow) FUZZ_REQUIRE(std::memcmp(&*parsed, &model.value, sizeof(double)) == 0);
    // Too small for a normal double: the documented 0 with its sign, or the value strtod gives.
    if (parsed && model.underflow) FUZZ_REQUIRE(*parsed == 0 || *parsed == model.value);
    if (!parsed) FUZZ_REQUIRE((error == "Floating point overflow") == (model.valid && model.overflow));
  }

  if (parsed) {
    FUZZ_REQUIRE(std::isfinite(*parsed));
    FUZZ_REQUIRE(std::memcmp(&*parsed, &*tried, sizeof(double)) == 0);
    CheckRoundTrip(*parsed, separator);
  } else {
    // what() is a C string: a text with a NUL byte shows up to that byte.
    const std::string invalid = "'" + text + "' is not a valid floating point value";
    FUZZ_REQUIRE(error == "Floating point overflow" || error == invalid.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckText(text, '.');
  CheckText(text, ',');
  if (size >= sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckRoundTrip(value, '.');
    CheckRoundTrip(value, ',');
  }
  return 0;
}
