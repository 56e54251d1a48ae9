// The general number format and the strict text-to-number grammar, with a full stop and with a comma.
#include "sweep/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "common/app_error.h"

using sweep::number_text::FormatGeneral;
using sweep::number_text::ParseFloat;
using sweep::number_text::TryParseFloat;

namespace {

// Builds a run of zeros so a test text can carry far more digits than a double holds, as in "1"
// followed by 400 zeros and "e-400", which must read as exactly 1.
std::string Zeros(std::size_t count) { return std::string(count, '0'); }

// Returns the message of the common::AppError that ParseFloat throws, or "(accepted)" when the
// text parses, so a text that should fail shows up as a readable mismatch against the expected
// message.
std::string ErrorOf(const std::string& text, char separator) {
  try {
    ParseFloat(text, separator);
  } catch (const common::AppError& error) {
    return error.what();
  }
  return "(accepted)";
}

}  // namespace

// The rows pin both switch points between fixed and exponent form: 0.0001 stays fixed while
// 0.00005 becomes "5E-5", and 999999999999999 stays fixed while 1e15 becomes "1E15". Digits round
// to 15 significant places, the exponent has no plus sign or leading zeros, and negative zero
// prints as "0".
TEST(FormatGeneral, FixedAndExponentForms) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {10.695, "10.695"},
      {10.705, "10.705"},
      {0.1, "0.1"},
      {-90, "-90"},
      {5, "5"},
      {100, "100"},
      {0.12345678901234567, "0.123456789012346"},
      {0.0005, "0.0005"},  // E = -3: still fixed
      {0.00012345, "0.00012345"},
      {0.0001, "0.0001"},
      {0.00005, "5E-5"},  // E = -4: exponent form
      {0.00001, "1E-5"},
      {0.000012345, "1.2345E-5"},
      {999999999999999, "999999999999999"},  // E = 15: still fixed
      {123456789012345.6, "123456789012346"},
      {1e15, "1E15"},  // E = 16: exponent form
      {1234567890123456, "1.23456789012346E15"},
      {999999999999999.9, "1E15"},  // rounding to 15 digits carries into the next power of ten
      {0.000999999999999999999, "0.001"},
      {1.5e20, "1.5E20"},
      {2e1, "20"},
      {-12.5, "-12.5"},
      {-0.0005, "-0.0005"},
      {-0.00001, "-1E-5"},
      {-1.5e20, "-1.5E20"},
      {-1e15, "-1E15"},
      {0, "0"},
      {-0.0, "0"},
      {1e-300, "1E-300"},
      {4.9406564584124654e-324, "4.94065645841247E-324"},  // smallest subnormal
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  // Streaming the expected text names the failing row in the test output.
  for (const auto& row : rows) EXPECT_EQ(FormatGeneral(row.value, '.'), row.text) << row.text;
}

// The comma replaces only the decimal point; an exponent form with one digit, such as "1E-5", has
// no point to replace.
TEST(FormatGeneral, CommaSeparator) {
  const struct {
    double value;
    const char* text;
  } rows[] = {{10.695, "10,695"},
              {0.0005, "0,0005"},
              {0.00001, "1E-5"},
              {1.5e20, "1,5E20"},
              {-0.12345678901234567, "-0,123456789012346"},
              {1234.5, "1234,5"},
              {1e15, "1E15"}};
  for (const auto& row : rows) EXPECT_EQ(FormatGeneral(row.value, ','), row.text) << row.text;
}

// The rows show the grammar: optional sign, digits with at most one separator, and an E or e whose
// sign and digits may be missing ("1E" is 1). A lone "." is 0. Only spaces are trimmed. The digits
// and exponent are scaled as one value: "0." with 399 zeros, then "1e400", gives 1. Values that
// underflow give zero rather than an error, even with an exponent far beyond any integer range.
TEST(ParseFloat, AcceptedTexts) {
  const struct {
    std::string text;
    double value;
  } rows[] = {{" 12.5 ", 12.5},
              {"12.5", 12.5},
              {"   12.5", 12.5},
              {"12.5   ", 12.5},
              {"1e3", 1000},
              {"1E3", 1000},
              {"1E", 1},
              {"1e+", 1},
              {"1e-", 1},
              {"1e+2", 100},
              {"1E-2", 0.01},
              {"2E1", 20},
              {".", 0},
              {".5", 0.5},
              {"5.", 5},
              {"-.5", -0.5},
              {"+3", 3},
              {"-90", -90},
              {"-12.5", -12.5},
              {"-1e-5", -1e-5},
              {"0.12345678901234567", 0.12345678901234567},
              {"10.695", 10.695},
              {"0.0005", 0.0005},
              {"00000000000000000000000001", 1},
              {"1.5E20", 1.5e20},
              {"1e308", 1e308},
              {"1e-310", 1e-310},
              {"1.7976931348623157e308", std::numeric_limits<double>::max()},
              {"1" + Zeros(400) + "e-400", 1},
              {"0." + Zeros(399) + "1e400", 1},
              {"1e-400", 0},
              {"-1e-400", 0},
              {"0." + Zeros(400) + "1", 0},
              {"1e-99999999999999999999999", 0},
              {"0e99999999999999999999", 0},
              {"0", 0},
              {"-0", 0}};
  // Both entry points must accept the same texts and give the same values.
  for (const auto& row : rows) {
    const auto value = TryParseFloat(row.text, '.');
    ASSERT_TRUE(value.has_value()) << row.text;
    EXPECT_EQ(*value, row.value) << row.text;
    EXPECT_EQ(ParseFloat(row.text, '.'), row.value) << row.text;
  }
  // -1e-400 must give negative zero; the EXPECT_EQ above cannot see the sign because -0 == 0.
  EXPECT_TRUE(std::signbit(ParseFloat("-1e-400", '.')));
}

// Tabs and newlines are refused although spaces are trimmed. "INF" and "NAN" are refused even
// though FormatGeneral prints "INF".
TEST(ParseFloat, RefusedTextsNameTheWholeText) {
  const std::string refused[] = {"",
                                 " ",
                                 "   ",
                                 "12,5",
                                 "-",
                                 "+",
                                 "E5",
                                 "e",
                                 "-e1",
                                 "1 000",
                                 "1,000.5",
                                 "\t12.5",
                                 "12.5\t",
                                 "12.5\n",
                                 "1.2.3",
                                 "1e2.5",
                                 "1e 2",
                                 "- 5",
                                 "+-5",
                                 "--5",
                                 "0x10",
                                 "abc",
                                 "12.5a",
                                 "a12.5",
                                 "1e3e3",
                                 "INF",
                                 "NAN",
                                 "1\xC2\xA0"
                                 "000",
                                 "..",
                                 "1.."};
  for (const auto& text : refused) {
    EXPECT_FALSE(TryParseFloat(text, '.').has_value()) << text;
    // The message quotes the whole input in single quotes, including any surrounding spaces.
    EXPECT_EQ(ErrorOf(text, '.'), "'" + text + "' is not a valid floating point value") << text;
  }
  // The string is built with length 2 so the NUL byte is part of the text; a plain literal would
  // end before it.
  EXPECT_FALSE(TryParseFloat(std::string("1\0", 2), '.').has_value());
}

// A text that is well formed but lies beyond the double range gets its own message instead of the
// grammar error. "0." with 10 zeros, then "1e99999", is 1e99988, and 1.7976931348623159e308 lies
// just past what rounds to the largest double.
TEST(ParseFloat, BeyondADoubleIsOverflow) {
  const std::string texts[] = {"1e400",
                               "-1e400",
                               "1.7976931348623159e308",
                               "1" + Zeros(400),
                               "1e99999999999999999999",
                               "0." + Zeros(10) + "1e99999"};
  for (const auto& text : texts) {
    EXPECT_EQ(ErrorOf(text, '.'), "Floating point overflow") << text;
    EXPECT_FALSE(TryParseFloat(text, '.').has_value()) << text;
  }
}

// With ',' the full stop is refused, and there is no grouping of thousands in either form.
TEST(ParseFloat, CommaSeparator) {
  EXPECT_EQ(ParseFloat("10,695", ','), 10.695);
  EXPECT_EQ(ParseFloat(" 1,5E20 ", ','), 1.5e20);
  EXPECT_EQ(ParseFloat(",", ','), 0);
  EXPECT_EQ(ParseFloat("-90", ','), -90);
  EXPECT_EQ(ErrorOf("10.695", ','), "'10.695' is not a valid floating point value");
  EXPECT_EQ(ErrorOf("1.000,5", ','), "'1.000,5' is not a valid floating point value");
}

// Each value is formatted, parsed back and formatted again, and the text must repeat. The value
// read back must lie within 1e-14 of the original, relative to it, which 15 significant digits
// allow. A mantissa of ±10 times 10 to the -30..30 covers both the fixed and the exponent forms.
// The fixed seed makes every run draw the same values.
TEST(NumberText, FormattedTextReadsBackToTheSameText) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    for (const char separator : {'.', ','}) {
      const std::string text = FormatGeneral(value, separator);
      const double back = ParseFloat(text, separator);
      ASSERT_EQ(FormatGeneral(back, separator), text) << value;
      ASSERT_LE(std::fabs(back - value), std::fabs(value) * 1e-14) << text;
    }
  }
}
