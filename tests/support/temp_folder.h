// A private temporary folder for a test or benchmark, and the small whole-file helpers the tests read and write with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it when this goes (folders and
// files a test locked are opened again first, so an unprivileged run can remove them too). Throws
// std::runtime_error when no folder can be made.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` (which may hold folders) inside this folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // The names in the folder, to show that no temporary file was left behind.
  std::set<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& content);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names of the entries of `folder`.
std::set<std::string> FileNames(const std::filesystem::path& folder);

}  // namespace test_support
