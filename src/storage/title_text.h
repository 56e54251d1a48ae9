// The measurement name as stored bytes and as shown: UTF-8 as it is, any other bytes read as Windows-1250.
#pragma once

#include <string>

namespace storage {

namespace title_text {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& bytes);

// The name to show, in UTF-8: the bytes themselves when they are UTF-8, else each byte read as Windows-1250, the
// 8-bit Central European code page such names were written in (0x81, 0x83, 0x88, 0x90 and 0x98, unassigned there,
// show as U+FFFD).
std::string ForDisplay(const std::string& bytes);

// What to store for the name shown at exit: the bytes read at start-up when the shown text is still what they
// displayed as, so an unedited name goes back byte for byte; else the shown text in UTF-8.
std::string ForStorage(const std::string& storedBytes, const std::string& shownUtf8);

}  // namespace title_text

}  // namespace storage
