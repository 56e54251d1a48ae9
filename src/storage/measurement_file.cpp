// Save and Load's file service over std::filesystem and fstream.
#include "storage/measurement_file.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "storage/file_replacement.h"

namespace storage {

namespace fs = std::filesystem;

namespace measurement_file {

namespace {

fs::path FromText(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

bool IsFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

}  // namespace

bool FileExists(const std::string& path) { return IsFile(FromText(path)); }

std::optional<measurement_format::Bytes> ReadStart(const std::string& path, std::size_t maxBytes) {
  const fs::path file = FromText(path);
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

std::optional<std::string> ReplaceFile(const std::string& path, const measurement_format::Bytes& bytes) {
  using file_replacement::Problem;
  const auto failure = file_replacement::WriteWholeFile(
      FromText(path), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      file_replacement::OtherTargets::WriteInPlace);
  if (!failure) return std::nullopt;
  const auto message = [&path](const std::string& why) { return "Can't save '" + path + "': " + why; };
  switch (failure->problem) {
    case Problem::IsFolder: return message("it is a folder");
    case Problem::NotRegular:
    case Problem::NotWritable: return message("the existing file can't be written");
    case Problem::NoNewFile: return message("no file can be created in its folder");
    case Problem::WriteFailed: return message("writing the file failed (is the disk full?)");
    case Problem::NotReplaced: return message("the file can't be replaced (" + failure->reason + ")");
  }
  return message(failure->reason);
}

}  // namespace measurement_file

}  // namespace storage
