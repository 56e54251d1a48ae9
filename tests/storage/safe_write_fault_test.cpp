// The one safe write, run against both file kinds (the measurement file's Save and the settings file): real disk
// faults in child processes that give up root's rights or take a size limit, on file systems with and without files
// that have no name; saves killed in the middle of their write; the targets that must not be replaced (FIFOs, device
// nodes, links into /proc, hard links, folders, files of another owner); and a FIFO whose reader goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>

#include "file_kinds.h"
#include "privileges.h"
#include "stalled_fifo.h"
#include "temp_folder.h"
#include "storage/safe_write.h"

using namespace test_support;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

// Where the bytes of a replacement are written before the rename: in a file without a name, or, on a file system
// without such files (RefuseNamelessFiles), under the hidden name.
enum class Route { Nameless, Named };

void PrintTo(Route route, std::ostream* out) { *out << (route == Route::Nameless ? "nameless" : "named"); }

bool TakeRoute(Route route) { return route == Route::Nameless || RefuseNamelessFiles(); }

// Runs the kind's save over target in a child process after prepare; returns what the child saw.
std::string SaveInChild(const FileKind& kind, const std::string& target,
                        const std::function<bool(const std::string&)>& prepare) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string report = prepare(target) ? kind.save(target) : "could not prepare the child";
    const ssize_t written = write(pipeEnds[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string report;
  char chunk[256];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    report.append(chunk, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child did not exit cleanly)";
  return report;
}

struct DiskFault {
  const char* name;
  fs::perms folderRights;
  bool earlierFile;
  fs::perms fileRights;
  std::function<bool(const std::string& target)> prepare;
  const char* reason;  // the measurement file's words after its name; null when the save must succeed
};

void PrintTo(const DiskFault& row, std::ostream* out) { *out << row.name; }

const DiskFault kDiskFaults[] = {
    // The folder refuses new files but the file may be written: it is written in place.
    {"read-only folder holding a writable file", fs::perms(0555), true, fs::perms(0666),
     [](const std::string&) { return BecomeNobody(); }, nullptr},
    {"read-only folder without the file", fs::perms(0555), false, fs::perms::none,
     [](const std::string&) { return BecomeNobody(); }, "no file can be created in its folder"},
    {"write-protected file", fs::perms(0777), true, fs::perms(0444), [](const std::string&) { return BecomeNobody(); },
     "the existing file can't be written"},
    {"disk full", fs::perms(0755), true, fs::perms(0644), [](const std::string&) { return LimitFileSize(64); },
     "writing the file failed (is the disk full?)"},
    // In place on a full disk: the earlier contents are written back (the limit leaves room for exactly them).
    {"disk full in a read-only folder", fs::perms(0555), true, fs::perms(0666),
     [](const std::string& target) { return LimitFileSize(fs::file_size(target)) && BecomeNobody(); },
     "writing the file failed (is the disk full?)"},
};

class DiskFaultTest : public ::testing::TestWithParam<std::tuple<FileKind, DiskFault, Route>> {};

TEST_P(DiskFaultTest, SavesInPlaceOrReportsTheErrorAndLeavesTheEarlierFileByteIdentical) {
  const auto& [kind, row, route] = GetParam();
  TempFolder scratch;
  // The unprivileged child must be able to reach the folder under test.
  fs::permissions(scratch.Path(), fs::perms(0755));
  const fs::path folder = scratch.Path() / "files";
  fs::create_directory(folder);
  const std::string target = (folder / "earlier.file").string();
  if (row.earlierFile) {
    WriteWholeFile(target, kind.earlier);
    fs::permissions(target, row.fileRights);
  }
  fs::permissions(folder, row.folderRights);

  const std::string report = SaveInChild(
      kind, target, [&](const std::string& path) { return TakeRoute(route) && row.prepare(path); });

  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  if (row.reason == nullptr) {
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(ReadWholeFile(target), Reference(kind));
  } else {
    EXPECT_EQ(report, kind.refusal(target, row.reason));
    if (row.earlierFile) {
      EXPECT_EQ(ReadWholeFile(target), kind.earlier);
    }
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, row.earlierFile ? std::set<std::string>{"earlier.file"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothFiles, DiskFaultTest,
                         ::testing::Combine(::testing::Values(kMeasurementFile, kSettingsFile),
                                            ::testing::ValuesIn(kDiskFaults),
                                            ::testing::Values(Route::Nameless, Route::Named)));

// A large write in a child process that tells the test when it is half way (between two chunks) and waits there.
class HalfWaySave {
 public:
  HalfWaySave(const std::string& target, Route route) {
    int ends[2];
    if (pipe(ends) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ends[0]);
      if (!TakeRoute(route)) _exit(120);
      const std::string bytes(4 * 1024 * 1024, 'n');
      storage::safe_write::WriteWholeFile(target, bytes, storage::safe_write::OtherTargets::Refuse,
                                          {.keepGoing =
                                               [&] {
                                                 if (write(ends[1], "w", 1) == 1) pause();
                                                 return false;
                                               },
                                           .askInterval = 0ms});
      _exit(121);
    }
    close(ends[1]);
    char told = 0;
    halfWay_ = read(ends[0], &told, 1) == 1;
    close(ends[0]);
  }
  ~HalfWaySave() { Kill(); }
  HalfWaySave(const HalfWaySave&) = delete;
  HalfWaySave& operator=(const HalfWaySave&) = delete;

  bool HalfWay() const { return halfWay_; }
  // Kills it with SIGKILL; true when that is what ended it.
  bool Kill() {
    if (child_ <= 0) return false;
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t child_ = -1;
  bool halfWay_ = false;
};

bool IsHiddenName(const std::string& name) {
  return std::regex_match(name, std::regex(R"(\.quenrik-[0-9a-f]{16}\.saving)"));
}

// A save killed (SIGKILL) half way through its write leaves the earlier file as it was and, but for the hidden file
// where the file system has no files without a name, nothing; the next save of the same name, of either kind,
// removes the hidden file and replaces the earlier file.
class KilledSaveTest : public ::testing::TestWithParam<std::tuple<FileKind, Route>> {};

TEST_P(KilledSaveTest, LeavesNothingTheNextSaveOfTheNameDoesNotClear) {
  const auto& [kind, route] = GetParam();
  TempFolder scratch;
  const std::string target = scratch.File("earlier.file");
  WriteWholeFile(target, kind.earlier);
  {
    HalfWaySave save(target, route);
    ASSERT_TRUE(save.HalfWay());
    const std::set<std::string> during = scratch.Names();
    EXPECT_TRUE(save.Kill());
    EXPECT_EQ(scratch.Names(), during);
  }
  EXPECT_EQ(ReadWholeFile(target), kind.earlier);
  const std::set<std::string> left = scratch.Names();
  if (route == Route::Nameless) {
    EXPECT_EQ(left, std::set<std::string>{"earlier.file"});
  } else {
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(IsHiddenName(*left.begin())) << *left.begin();
  }

  EXPECT_EQ(kind.save(target), "saved");
  EXPECT_EQ(ReadWholeFile(target), Reference(kind));
  EXPECT_EQ(scratch.Names(), std::set<std::string>{"earlier.file"});
}

INSTANTIATE_TEST_SUITE_P(BothFiles, KilledSaveTest,
                         ::testing::Combine(::testing::Values(kMeasurementFile, kSettingsFile),
                                            ::testing::Values(Route::Nameless, Route::Named)));

// The hidden file of a save that is still running is no leftover: another save of the same name leaves it alone and,
// once it has waited the stall limit, says why it gave up; when that save has ended, the name saves again.
TEST(HiddenFileOfARunningSave, IsLeftAloneByAnotherSaveOfTheName) {
  TempFolder scratch;
  const std::string target = scratch.File("earlier.file");
  WriteWholeFile(target, "earlier");
  HalfWaySave running(target, Route::Named);
  ASSERT_TRUE(running.HalfWay());
  const std::set<std::string> during = scratch.Names();
  ASSERT_EQ(during.size(), 2u);
  const fs::path hidden = scratch.Path() / *during.begin();
  const auto writtenSoFar = fs::file_size(hidden);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(storage::safe_write::SaveFile(target, "other", {.stallLimit = 300ms}),
            "Can't save '" + target + "': another save of this file has not finished");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(scratch.Names(), during);
  EXPECT_EQ(fs::file_size(hidden), writtenSoFar);
  EXPECT_EQ(ReadWholeFile(target), "earlier");

  EXPECT_TRUE(running.Kill());
  EXPECT_EQ(storage::safe_write::SaveFile(target, "other"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(target), "other");
  EXPECT_EQ(scratch.Names(), std::set<std::string>{"earlier.file"});
}

// A reader that closes its end before it has taken everything ends the save with a message; SIGPIPE, which would end
// the program, is held back while the save writes and not left pending after it.
TEST(SaveIntoAFifo, AReaderThatGoesAwayEndsTheSaveWithAMessageNotASignal) {
  TempFolder scratch;
  const std::string path = scratch.File("fifo");
  const int status = RunInChild([&] {
    StalledFifo fifo(path);
    const auto message = storage::safe_write::SaveFile(path, std::string(100000, 'x'),
                                                       {.keepGoing =
                                                            [&] {
                                                              fifo.CloseReader();
                                                              return true;
                                                            },
                                                        .askInterval = 0ms});
    if (message != "Can't save '" + path + "': the reader closed it before taking all of the data") return 2;
    sigset_t pending;
    sigset_t held;
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) == 1) return 3;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGPIPE) == 1) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0) << "-1: ended by a signal; 2: another message; 3: SIGPIPE left pending; 4: SIGPIPE left held";
}

// Targets that are not a plain regular file: the measurement file writes devices, FIFOs and sockets in place; the
// settings file refuses them and leaves them as they were. Both write hard-linked files in place and refuse folders.
class SpecialTargetTest : public ::testing::TestWithParam<FileKind> {
 protected:
  bool WritesDevices() const { return GetParam().name == std::string("measurement"); }
  // A measurement save delivers its bytes to a special target; every other file refuses it and sends nothing.
  void ExpectDeliveredOrRefused(const std::string& target, const std::string& report, const std::string& received) {
    if (WritesDevices()) {
      EXPECT_EQ(report, "saved");
      EXPECT_EQ(received, Reference(GetParam()));
    } else {
      EXPECT_EQ(report, GetParam().refusal(target, ""));
      EXPECT_EQ(received, "");
    }
  }
  TempFolder scratch_;
};

// Everything a non-blocking reader can take from fd now; the writer has closed its end.
std::string Drain(int fd) {
  std::string got;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
  return got;
}

TEST_P(SpecialTargetTest, AFifoWithAReaderIsWrittenOrRefusedNeverReplaced) {
  const std::string fifo = scratch_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string report = GetParam().save(fifo);
  const std::string received = Drain(reader);
  close(reader);
  ExpectDeliveredOrRefused(fifo, report, received);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"fifo"});
}

TEST_P(SpecialTargetTest, AFifoWithoutAReaderFailsAtOnceInsteadOfWaiting) {
  const std::string fifo = scratch_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // In a child, so that a save that waits for a reader cannot hang the test run.
  const auto started = std::chrono::steady_clock::now();
  const std::string report = SaveInChild(GetParam(), fifo, [](const std::string&) {
    alarm(5);
    return true;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(report, GetParam().refusal(fifo, "the existing file can't be written"));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_P(SpecialTargetTest, ADeviceNodeIsWrittenOrRefusedAndStaysADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "mknod of a character device needs root";
  const std::string device = scratch_.File("null-device");
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "no device nodes in " << scratch_.Path();
  const std::string report = GetParam().save(device);
  EXPECT_EQ(report, WritesDevices() ? "saved" : GetParam().refusal(device, ""));
  struct stat after {};
  ASSERT_EQ(lstat(device.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, 3));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"null-device"});
}

TEST_P(SpecialTargetTest, ALinkIntoProcReachesThePipeItNames) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
  const std::string link = scratch_.File("out");
  fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), link);
  const std::string report = GetParam().save(link);
  close(pipeEnds[1]);
  const std::string received = Drain(pipeEnds[0]);
  close(pipeEnds[0]);
  ExpectDeliveredOrRefused(link, report, received);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"out"});
}

TEST_P(SpecialTargetTest, AHardLinkedFileIsWrittenInPlaceSoEveryNameSeesIt) {
  const std::string first = scratch_.File("first");
  const std::string second = scratch_.File("second");
  WriteWholeFile(first, GetParam().earlier);
  fs::create_hard_link(first, second);
  EXPECT_EQ(GetParam().save(first), "saved");
  const std::string expected = Reference(GetParam());
  EXPECT_EQ(ReadWholeFile(first), expected);
  EXPECT_EQ(ReadWholeFile(second), expected);
  EXPECT_EQ(fs::hard_link_count(first), 2u);
  EXPECT_EQ(scratch_.Names(), (std::set<std::string>{"first", "second"}));
}

TEST_P(SpecialTargetTest, AFolderIsRefused) {
  const std::string folder = scratch_.File("folder");
  fs::create_directory(folder);
  EXPECT_EQ(GetParam().save(folder), GetParam().refusal(folder, "it is a folder"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"folder"});
}

TEST_P(SpecialTargetTest, AReplacedFileKeepsItsOwnerGroupAndPermissionBits) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = scratch_.File("owned");
  WriteWholeFile(path, GetParam().earlier);
  ASSERT_EQ(chown(path.c_str(), 4242, 4343), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(GetParam().save(path), "saved");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 4242u);
  EXPECT_EQ(after.st_gid, 4343u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadWholeFile(path), Reference(GetParam()));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"owned"});
}

// An ordinary user may write another user's file but cannot give a new file that owner: it is written in place.
TEST_P(SpecialTargetTest, AFileWhoseOwnerANewFileCannotTakeIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of another user";
  fs::permissions(scratch_.Path(), fs::perms::all);
  const std::string path = scratch_.File("theirs");
  WriteWholeFile(path, GetParam().earlier);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(SaveInChild(GetParam(), path, [](const std::string&) { return BecomeNobody(); }), "saved");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadWholeFile(path), Reference(GetParam()));
  EXPECT_EQ(scratch_.Names(), std::set<std::string>{"theirs"});
}

INSTANTIATE_TEST_SUITE_P(BothFiles, SpecialTargetTest, ::testing::Values(kMeasurementFile, kSettingsFile),
                         [](const auto& info) { return std::string(info.param.name); });

// Start-up reads a settings file that is a FIFO (nobody writing to it) as missing, at once; exit refuses it.
TEST(SettingsFileOnAFifo, StartUpTakesTheDefaultsWithoutWaitingAndExitRefusesIt) {
  TempFolder scratch;
  const std::string fifo = scratch.File("quenrik.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const auto started = std::chrono::steady_clock::now();
  // In a child, so that a read that waits for a writer cannot hang the test run.
  const int status = RunInChild([&] {
    alarm(5);
    const storage::StoredSettings read = storage::ReadSettings(fifo, '.');
    if (read.Title != storage::kDefaultSettings.Title || read.Range.Fmin != storage::kDefaultSettings.Range.Fmin)
      return 2;
    return SaveSettings(fifo) == "error: Unable to write to quenrik.ini" ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
