// The measurement name: which bytes are UTF-8, Windows-1250 for the others, and unedited names kept byte for byte.
#include "storage/title_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleText, Utf8IsShownAsItIsAndOtherBytesAsWindows1250) {
  const struct {
    std::string bytes;
    bool utf8;
    std::string shown;
  } rows[] = {
      {"mereni1", true, "mereni1"},
      {"m\u011b\u0159en\u00ed", true, "m\u011b\u0159en\u00ed"},
      {"m\xec\xf8"
       "en\xed",
       false, "m\u011b\u0159en\u00ed"},
      {"\x8a\x9a\x8e\x9e\xa3\xb3", false, "\u0160\u0161\u017d\u017e\u0141\u0142"},
      {"\x80\x81\xff", false, "\u20ac\ufffd\u02d9"},
      {"\xc0\x80", false, "\u0154\u20ac"},                      // an overlong NUL is no UTF-8
      {"\xed\xa0\x80", false, "\u00ed\u00a0\u20ac"},            // nor is a surrogate
      {"\xf4\x90\x80\x80", false, "\u00f4\ufffd\u20ac\u20ac"},  // nor anything past U+10FFFF
      {"\xf0\x9f\x98\x80", true, "\U0001F600"},
      {"ab\xc5", false, "ab\u0139"},  // cut inside a character
  };
  for (const auto& row : rows) {
    EXPECT_EQ(storage::title_text::IsUtf8(row.bytes), row.utf8) << row.bytes;
    EXPECT_EQ(storage::title_text::ForDisplay(row.bytes), row.shown) << row.bytes;
  }
}

TEST(TitleText, AnUneditedNameIsStoredAsItsOwnBytes) {
  const std::string stored = "m\xec\xf8"
                             "en\xed";
  EXPECT_EQ(storage::title_text::ForStorage(stored, "m\u011b\u0159en\u00ed"), stored);
  EXPECT_EQ(storage::title_text::ForStorage(stored, "m\u011b\u0159en\u00ed 2"), "m\u011b\u0159en\u00ed 2");
  EXPECT_EQ(storage::title_text::ForStorage("mereni1", "mereni1"), "mereni1");
}

}  // namespace
