// The file service behind Save and Load: existence test, reading a file's start, and replacing a file safely.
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

// Writes the bytes as the whole file through the one safe file replacement (see storage/file_replacement.h): a regular
// file is replaced beside and renamed, or written in place where a replacement would harm; a device, FIFO or socket is
// written in place; a folder is refused. A failure leaves an earlier file as it was. Returns the message for the user
// when it fails, naming the file.
std::optional<std::string> ReplaceFile(const std::string& path, const measurement_format::Bytes& bytes);

}  // namespace measurement_file

}  // namespace storage
