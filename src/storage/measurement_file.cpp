// Save's existence test and Load's read over std::filesystem and fstream.
#include "storage/measurement_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "storage/safe_write.h"

namespace storage {

namespace fs = std::filesystem;

namespace measurement_file {

namespace {

bool IsFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

}  // namespace

bool FileExists(const std::string& path) { return IsFile(safe_write::PathFromText(path)); }

std::optional<measurement_format::Bytes> ReadStart(const std::string& path, std::size_t maxBytes) {
  const fs::path file = safe_write::PathFromText(path);
  // An fstream opens a folder without complaint; only its reads fail.
  if (!IsFile(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  measurement_format::Bytes bytes(maxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace measurement_file

}  // namespace storage
