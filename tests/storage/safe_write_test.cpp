// The safe write in this process: a reader that stops taking data (a full FIFO, a stopped terminal) ends the write
// after the stall limit with its message, while a slow reader does not; keepGoing is asked while the write waits and
// between the chunks of a large one and ends it when it answers no; links to nothing are written through, and names
// up to the system's limit save, for both kinds of file.
#include "storage/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "file_kinds.h"
#include "pseudo_terminal.h"
#include "stalled_fifo.h"
#include "temp_folder.h"

using namespace test_support;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using storage::safe_write::Patience;
using storage::safe_write::SaveFile;

// The measurement file's size, well within a pipe's 64 KiB.
const std::string kFiveKilobytes(5147, 'm');

std::string Saved(const std::string& path, std::string_view bytes, const Patience& patience = {}) {
  return SaveFile(path, bytes, patience).value_or("saved");
}

// Ends the test program with SIGALRM should a write wait for ever, so that such a fault fails the run instead of
// hanging it.
class Watchdog {
 public:
  Watchdog() { alarm(60); }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

// A terminal whose output is stopped, as by a device that sent XOFF and never XON: its writes wait.
class StoppedTerminal {
 public:
  StoppedTerminal() : line_(open(terminal_.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (line_ < 0 || tcflow(line_, TCOOFF) != 0) throw std::runtime_error("cannot stop " + terminal_.DevicePath());
  }
  ~StoppedTerminal() { close(line_); }
  const std::string& Path() const { return terminal_.DevicePath(); }

 private:
  pty::PseudoTerminal terminal_;
  int line_;
};

// A reader that stopped taking data ends the write after the stall limit, with the message that says so; the FIFO
// stays a FIFO and nothing is left beside it.
TEST(SafeWriteStall, AReaderThatStoppedTakingDataEndsTheWriteAfterTheLimit) {
  const Watchdog watchdog;
  TempFolder scratch;
  StalledFifo fifo(scratch.File("fifo"));
  StoppedTerminal terminal;
  for (const std::string& target : {fifo.Path(), terminal.Path()}) {
    const auto started = Clock::now();
    EXPECT_EQ(Saved(target, kFiveKilobytes, {.stallLimit = 300ms}),
              "Can't save '" + target + "': the reader stopped taking data (nothing taken for 0.3 s)");
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, 300ms) << target;
    EXPECT_LT(waited, 3s) << target;
  }
  EXPECT_TRUE(fs::is_fifo(fifo.Path()));
  EXPECT_EQ(scratch.Names(), std::set<std::string>{"fifo"});
}

// The limit is on a wait without progress, not on the whole write: a reader taking a bite every 50 ms is served to
// the end, however long that takes.
TEST(SafeWriteStall, AReaderThatKeepsTakingDataIsServedToTheEnd) {
  const Watchdog watchdog;
  TempFolder scratch;
  const std::string path = scratch.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string bytes(256 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread slowReader([&] {
    char bite[32 * 1024];
    while (received.size() < bytes.size()) {
      std::this_thread::sleep_for(50ms);
      const ssize_t got = read(reader, bite, sizeof bite);
      if (got > 0) received.append(bite, static_cast<std::size_t>(got));
    }
  });
  const auto started = Clock::now();
  EXPECT_EQ(Saved(path, bytes, {.stallLimit = 150ms}), "saved");
  const auto took = Clock::now() - started;
  slowReader.join();
  close(reader);
  EXPECT_GT(took, 150ms);
  EXPECT_TRUE(received == bytes);
}

// keepGoing is asked at its interval while the write waits; "yes" every time waits out the stall limit, a "no" ends
// the wait at once with its own message.
TEST(SafeWriteKeepGoing, IsAskedWhileTheWriteWaitsAndANoEndsItAtOnce) {
  const Watchdog watchdog;
  TempFolder scratch;
  StalledFifo fifo(scratch.File("fifo"));
  const std::string prefix = "Can't save '" + fifo.Path() + "': ";
  const struct {
    const char* name;
    int noAt;  // the question answered no; 0: none
    std::chrono::milliseconds stallLimit;
    std::string message;
  } rows[] = {
      {"always yes", 0, 400ms, prefix + "the reader stopped taking data (nothing taken for 0.4 s)"},
      {"no at the fifth question", 5, 10s, prefix + "the save was stopped before it was finished"},
  };
  for (const auto& row : rows) {
    int asked = 0;
    const auto started = Clock::now();
    const std::string report = Saved(
        fifo.Path(), kFiveKilobytes,
        {.keepGoing = [&] { return ++asked != row.noAt; }, .stallLimit = row.stallLimit, .askInterval = 20ms});
    const auto took = Clock::now() - started;
    EXPECT_EQ(report, row.message) << row.name;
    if (row.noAt == 0) {
      EXPECT_GE(asked, 5) << row.name;
    } else {
      EXPECT_EQ(asked, row.noAt) << row.name;
      EXPECT_LT(took, 2s) << row.name;
    }
  }
}

// Between the chunks of a large write of a regular file keepGoing is asked too; a "no" leaves the earlier file (or
// no file) and nothing beside it, whether the file was to be replaced, created or written in place (hard-linked).
TEST(SafeWriteKeepGoing, IsAskedBetweenChunksAndANoLeavesTheEarlierFile) {
  std::string large(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
  const std::string earlier = "the earlier file";
  const struct {
    const char* name;
    bool earlierFile;
    bool hardLinked;
  } targets[] = {{"replaced", true, false}, {"new", false, false}, {"hard-linked", true, true}};
  for (const auto& target : targets) {
    for (const int noAt : {0, 2}) {
      TempFolder scratch;
      const std::string path = scratch.File("target");
      std::set<std::string> names;
      if (target.earlierFile) {
        WriteWholeFile(path, earlier);
        names.insert("target");
      }
      if (target.hardLinked) {
        fs::create_hard_link(path, scratch.File("second"));
        names.insert("second");
      }
      int asked = 0;
      const std::string report = Saved(path, large, {.keepGoing = [&] { return ++asked != noAt; }, .askInterval = 0ms});
      const std::string why = std::string(target.name) + (noAt ? ", no at the second question" : ", always yes");
      if (noAt == 0) {
        EXPECT_EQ(report, "saved") << why;
        EXPECT_GE(asked, 12) << why << ": 3 MiB in chunks of 256 KiB";
        EXPECT_TRUE(ReadWholeFile(path) == large) << why;
        names.insert("target");
      } else {
        EXPECT_EQ(report, "Can't save '" + path + "': the save was stopped before it was finished") << why;
        EXPECT_EQ(asked, 2) << why;
        if (target.earlierFile) {
          EXPECT_EQ(ReadWholeFile(path), earlier) << why;
        }
      }
      if (target.hardLinked) {
        EXPECT_EQ(ReadWholeFile(scratch.File("second")), ReadWholeFile(path)) << why;
      }
      EXPECT_EQ(scratch.Names(), names) << why;
    }
  }
}

// Save passes the window's keepGoing to its write.
TEST(SafeWriteKeepGoing, SaveAsksIt) {
  const Watchdog watchdog;
  TempFolder scratch;
  StalledFifo fifo(scratch.File("fifo"));
  int asked = 0;
  EXPECT_EQ(SaveMeasurement(fifo.Path(), [&] { return ++asked < 3; }),
            "error: Can't save '" + fifo.Path() + "': the save was stopped before it was finished");
  EXPECT_EQ(asked, 3);
}

// A symbolic link to a name that does not exist yet: the file it names is created (a relative target taken in the
// link's folder, along a chain of links) and every link stays a link; when that file's folder is missing, nothing is
// created and the measurement file's message names the folder.
struct DanglingLink {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // (link, its target), inside the scratch folder
  const char* file;                                        // the file that must hold the bytes; null: none
};

void PrintTo(const DanglingLink& row, std::ostream* out) { *out << row.name; }

// Every entry under folder, as a path relative to it.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

class DanglingLinkTest : public ::testing::TestWithParam<std::tuple<FileKind, DanglingLink>> {};

TEST_P(DanglingLinkTest, IsWrittenThroughAndStaysALink) {
  const auto& [kind, row] = GetParam();
  TempFolder scratch;
  const fs::path top = fs::canonical(scratch.Path());
  fs::create_directory(top / "sub");
  fs::create_directory(top / "elsewhere");
  for (const auto& [link, target] : row.links)
    fs::create_symlink(target.front() == '/' ? (top / target.substr(1)).string() : target, top / link);
  const std::string path = (top / row.links.front().first).string();

  const std::string report = kind.save(path);

  std::set<std::string> names{"sub", "elsewhere"};
  for (const auto& [link, target] : row.links) {
    EXPECT_TRUE(fs::is_symlink(top / link)) << link;
    names.insert(link);
  }
  if (row.file != nullptr) {
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(ReadWholeFile(top / row.file), Reference(kind, false));
    names.insert(row.file);
  } else {
    const fs::path named = top / "missing" / "target.file";
    EXPECT_EQ(report, kind.refusal(path, "it links to '" + named.string() + "' but the folder '" +
                                             named.parent_path().string() + "' does not exist"));
  }
  EXPECT_EQ(Tree(top), names);
}

const DanglingLink kDanglingLinks[] = {
    {"relative", {{"link.file", "target.file"}}, "target.file"},
    {"absolute", {{"link.file", "/elsewhere/target.file"}}, "elsewhere/target.file"},
    // The second link's relative target is taken in its own folder, sub, not in the folder of the first.
    {"chain", {{"link.file", "sub/second.link"}, {"sub/second.link", "target.file"}}, "sub/target.file"},
    {"relative with ..", {{"sub/link.file", "../elsewhere/target.file"}}, "elsewhere/target.file"},
    {"folder missing", {{"link.file", "missing/target.file"}}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(BothFiles, DanglingLinkTest,
                         ::testing::Combine(::testing::Values(kMeasurementFile, kSettingsFile),
                                            ::testing::ValuesIn(kDanglingLinks)));

// Names up to the system's limit (NAME_MAX, 255 bytes) save and leave nothing beside them; a longer one is refused
// as a name no file can have.
TEST(LongNames, UpToTheSystemsLimitSave) {
  for (const FileKind& kind : {kMeasurementFile, kSettingsFile}) {
    for (const std::size_t length : {std::size_t{241}, std::size_t{NAME_MAX}}) {
      TempFolder scratch;
      const std::string name(length, 'n');
      const std::string path = scratch.File(name);
      WriteWholeFile(path, kind.earlier);
      EXPECT_EQ(kind.save(path), "saved") << kind.name << " " << length;
      EXPECT_EQ(ReadWholeFile(path), Reference(kind)) << kind.name << " " << length;
      EXPECT_EQ(scratch.Names(), std::set<std::string>{name}) << kind.name << " " << length;
    }
    TempFolder scratch;
    const std::string path = scratch.File(std::string(NAME_MAX + 1, 'n'));
    EXPECT_EQ(kind.save(path), kind.refusal(path, "no file can be created in its folder")) << kind.name;
    EXPECT_TRUE(scratch.Names().empty());
  }
}

}  // namespace
