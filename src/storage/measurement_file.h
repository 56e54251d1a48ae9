// The file service behind Save's question and Load: existence test and reading a file's start. Save writes through
// storage/safe_write.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "storage/measurement_format.h"

namespace storage {

// Every path is the text the file dialog gave, taken as UTF-8 whatever the system's narrow encoding.
namespace measurement_file {

// True for an existing file (a symbolic link counts as what it points to); a folder or a missing name gives false.
bool FileExists(const std::string& path);

// The file's first maxBytes bytes (all of a shorter file), or nothing when it is no file or cannot be opened or read.
std::optional<measurement_format::Bytes> ReadStart(const std::string& path, std::size_t maxBytes);

}  // namespace measurement_file

}  // namespace storage
