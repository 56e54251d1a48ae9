// The one safe file replacement, run against both file kinds (the measurement file's Save and the settings file):
// real disk faults in child processes that give up root's rights or take a size limit, and the targets that must not
// be replaced (FIFOs, device nodes, links into /proc, hard links, folders, files of another owner).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "fake_sweep_view.h"
#include "measurement_test_support.h"
#include "privileges.h"
#include "temp_folder.h"
#include "storage/measurement_commands.h"
#include "storage/settings_file.h"
#include "common/app_error.h"

using namespace test_support;

namespace fs = std::filesystem;

namespace {

// One kind of file and how the program saves it: "saved", or "error: <message>".
struct FileKind {
  const char* name;
  std::string earlier;  // the contents of an earlier file
  std::function<std::string(const std::string& path)> save;
  // The message of a refused save; reason is the measurement file's words after the file's name.
  std::function<std::string(const std::string& path, const std::string& reason)> refusal;
};

void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.name; }

// Save of a 300-point sweep, answering Yes to the overwrite question.
std::string SaveMeasurement(const std::string& path) {
  sweep::RangeSettings range;
  sweep::SweepState state;
  FakeSweepView view{range};
  storage::MeasurementCommands commands{state, view, view};
  MeasuredSweep(state, 100, 398, 1);
  view.chosenFile = path;
  try {
    commands.btnSaveClick();
  } catch (const common::AppError& error) {
    return std::string("error: ") + error.what();
  }
  return "saved";
}

std::string SaveSettings(const std::string& path) {
  storage::StoredSettings settings = storage::kDefaultSettings;
  settings.Title = "new";
  try {
    storage::WriteSettings(path, settings, '.');
  } catch (const common::AppError& error) {
    return std::string("error: ") + error.what();
  }
  return "saved";
}

std::string ToText(const storage::measurement_format::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const FileKind kMeasurementFile{
    "measurement",
    ToText(storage::measurement_format::WriteMeasurement(
        std::vector<storage::measurement_format::MeasuredPoint>{{10695, -45}, {10705, -12}})),
    SaveMeasurement,
    [](const std::string& path, const std::string& reason) { return "error: Can't save '" + path + "': " + reason; }};

const FileKind kSettingsFile{"settings", "; mine\n[Settings]\ntitle=old\n", SaveSettings,
                             [](const std::string& path, const std::string&) {
                               return "error: Unable to write to " + fs::path(path).filename().string();
                             }};

// What a save of this kind writes over its earlier file when nothing is in the way.
std::string Reference(const FileKind& kind) {
  TempFolder scratch;
  const std::string path = scratch.File("reference");
  WriteWholeFile(path, kind.earlier);
  EXPECT_EQ(kind.save(path), "saved");
  return ReadWholeFile(path);
}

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

class DiskFaultTest : public ::testing::TestWithParam<std::tuple<FileKind, DiskFault>> {};

TEST_P(DiskFaultTest, SavesInPlaceOrReportsTheErrorAndLeavesTheEarlierFileByteIdentical) {
  const auto& [kind, row] = GetParam();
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

  const std::string report = SaveInChild(kind, target, row.prepare);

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
                                            ::testing::ValuesIn(kDiskFaults)));

// Targets that are not a plain regular file: the measurement file writes devices, FIFOs and sockets in place; the
// settings file refuses them and leaves them as they were. Both write hard-linked files in place and refuse folders.
class SpecialTargetTest : public ::testing::TestWithParam<FileKind> {
 protected:
  bool WritesDevices() const { return GetParam().name == std::string("measurement"); }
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
  if (WritesDevices()) {
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(received, Reference(GetParam()));
  } else {
    EXPECT_EQ(report, GetParam().refusal(fifo, ""));
    EXPECT_EQ(received, "");
  }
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
  if (WritesDevices()) {
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(received, Reference(GetParam()));
  } else {
    EXPECT_EQ(report, GetParam().refusal(link, ""));
    EXPECT_EQ(received, "");
  }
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
