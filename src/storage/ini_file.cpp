// The INI file: line classification, key lookups, and the whole-file save by rename.
#include "storage/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "storage/safe_write.h"
#include "storage/title_text.h"
#include "common/app_error.h"

namespace storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A line seen as the file's grammar sees it.
struct LineKind {
  enum Kind { Other, Section, Key } kind = Other;
  std::string_view name;       // section or key name, trimmed
  std::size_t valueStart = 0;  // for a key: where its value begins
};

LineKind Classify(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return {};
  if (trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return {};
    return {LineKind::Section, Trim(trimmed.substr(1, close - 1)), 0};
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  const std::string_view key = Trim(line.substr(0, equals));
  if (key.empty()) return {};
  std::size_t valueStart = equals + 1;
  while (valueStart < line.size() && IsBlank(line[valueStart])) ++valueStart;
  return {LineKind::Key, key, valueStart};
}

// At most kMaxValueLength characters: code points of a UTF-8 value, bytes of any other (one byte is one character in
// the 8-bit code pages such values are written in).
std::string CutValue(std::string_view value) {
  if (value.size() <= IniFile::kMaxValueLength) return std::string(value);
  const std::string text(value);
  if (!title_text::IsUtf8(text)) return text.substr(0, IniFile::kMaxValueLength);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == IniFile::kMaxValueLength) return text.substr(0, i);
  }
  return text;
}

std::string OneLine(std::string_view value) {
  std::string text(value);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The whole file when the name is a regular file; nothing for a missing name or anything else (a FIFO, a device, a
// folder), which is never opened. Should the name change between the look and the open, the open does not wait and
// nothing but a regular file is read.
enum class Found { Missing, Unreadable, Read };
Found ReadRegularFile(const std::string& path, std::string& content) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Unreadable;
  if (!S_ISREG(before.st_mode)) return Found::Missing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ENXIO ? Found::Missing : Found::Unreadable;
  struct stat status {};
  Found found = Found::Read;
  if (::fstat(fd, &status) != 0) {
    found = Found::Unreadable;
  } else if (!S_ISREG(status.st_mode)) {
    found = Found::Missing;
  } else {
    char chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        found = Found::Unreadable;
        break;
      }
      content.append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return found;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string content;
  const Found found = ReadRegularFile(path_, content);
  unreadable_ = found == Found::Unreadable;
  if (found == Found::Read) SplitLines(std::move(content));
}

void IniFile::SplitLines(std::string content) {
  if (std::string_view(content).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    byteOrderMark_ = kByteOrderMark;
    content.erase(0, kByteOrderMark.size());
  }
  std::size_t start = 0;
  bool newlineSeen = false;
  while (start < content.size()) {
    const std::size_t lf = content.find('\n', start);
    if (lf == std::string::npos) {
      // A CR that ends the file is a line end whose LF is missing: kept, but not part of the last value.
      std::string text = content.substr(start);
      const bool cr = text.back() == '\r';
      if (cr) text.pop_back();
      lines_.push_back({std::move(text), cr ? "\r" : ""});
      break;
    }
    const bool crlf = lf > start && content[lf - 1] == '\r';
    Line line{content.substr(start, lf - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"};
    if (!newlineSeen) newline_ = line.end;
    newlineSeen = true;
    lines_.push_back(std::move(line));
    start = lf + 1;
  }
}

std::ptrdiff_t IniFile::FindKey(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const LineKind line = Classify(lines_[i].text);
    if (line.kind == LineKind::Section) inSection = SameName(line.name, section);
    if (line.kind == LineKind::Key && inSection && SameName(line.name, key)) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const {
  const std::ptrdiff_t index = FindKey(section, key);
  if (index < 0) return defaultValue;
  const std::string& text = lines_[static_cast<std::size_t>(index)].text;
  const std::size_t valueStart = Classify(text).valueStart;
  return CutValue(Trim(std::string_view(text).substr(valueStart)));
}

void IniFile::InsertLine(std::size_t index, std::string text) {
  // A last line gets its line end before another follows it; a lone CR becomes CRLF.
  if (index > 0 && lines_[index - 1].end.empty()) lines_[index - 1].end = newline_;
  if (index > 0 && lines_[index - 1].end == "\r") lines_[index - 1].end = "\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), newline_});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = OneLine(value);
  const std::ptrdiff_t found = FindKey(section, key);
  if (found >= 0) {
    Line& line = lines_[static_cast<std::size_t>(found)];
    line.text = line.text.substr(0, Classify(line.text).valueStart) + text;
    return;
  }
  std::optional<std::size_t> insertAt;
  bool inFirstSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const LineKind line = Classify(lines_[i].text);
    if (line.kind == LineKind::Section) {
      if (inFirstSection) break;
      inFirstSection = SameName(line.name, section);
      if (inFirstSection) insertAt = i + 1;
    } else if (line.kind == LineKind::Key && inFirstSection) {
      insertAt = i + 1;
    }
  }
  const std::string keyLine = std::string(key) + "=" + text;
  if (insertAt) {
    InsertLine(*insertAt, keyLine);
    return;
  }
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) InsertLine(lines_.size(), "");
  InsertLine(lines_.size(), std::string("[").append(section).append("]"));
  InsertLine(lines_.size(), keyLine);
}

std::string IniFile::Text() const {
  std::string text = byteOrderMark_;
  for (const Line& line : lines_) text += line.text + line.end;
  return text;
}

void IniFile::Save() const {
  const common::AppError failure("Unable to write to " + fs::path(path_).filename().string());
  if (unreadable_) throw failure;
  std::error_code error;
  const fs::path folder = fs::absolute(path_, error).parent_path();
  if (!error) fs::create_directories(folder, error);
  if (error) throw failure;
  if (safe_write::WriteWholeFile(path_, Text(), safe_write::OtherTargets::Refuse)) throw failure;
}

}  // namespace storage
