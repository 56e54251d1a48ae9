// Why a port did not open, from what the path is and from the lock folder (one the test owns), and the advice under
// the port list.
#include "instrument/port_diagnosis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "pseudo_terminal.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;
using instrument::PortTrouble;

TEST(DiagnosePort, APathThatIsNoTerminalIsNotASerialDevice) {
  TempFolder folder;
  WriteWholeFile(folder.File("capture.txt"), "data");
  const struct {
    std::string path;
    const char* kind;
  } rows[] = {
      {folder.Path().string(), "a folder"},
      {folder.File("capture.txt"), "a file"},
      {"/dev/null", "a device that is not a terminal"},
  };
  for (const auto& row : rows) {
    const instrument::PortDiagnosis diagnosis = instrument::DiagnosePort(row.path, {folder.Path().string()});
    EXPECT_EQ(diagnosis.trouble, PortTrouble::NotSerial) << row.path;
    EXPECT_EQ(diagnosis.kind, row.kind) << row.path;
    const std::string reason = std::string("\nReason: not a serial device: this is ") + row.kind + ".";
    EXPECT_NE(instrument::PortTroubleText(diagnosis).find(reason), std::string::npos) << row.path;
  }
  // A pseudo-terminal is a terminal device, and a missing path is missing.
  pty::PseudoTerminal terminal;
  EXPECT_NE(instrument::DiagnosePort(terminal.DevicePath(), {folder.Path().string()}).trouble, PortTrouble::NotSerial);
  EXPECT_EQ(instrument::DiagnosePort(folder.File("ttyUSB9"), {}).trouble, PortTrouble::Missing);
}

// A lock folder of the test's own with a pseudo-terminal's lock file in it, named as QSerialPort names it.
class PortLockTest : public testing::Test {
 protected:
  instrument::PortDiagnosis Diagnose() const {
    return instrument::DiagnosePort(terminal.DevicePath(), {locks.Path().string()});
  }
  std::string LockPath() const {
    std::string name = terminal.DevicePath().substr(5);  // "pts/3"
    for (char& c : name) c = c == '/' ? '_' : c;
    return locks.File("LCK.." + name);
  }

  pty::PseudoTerminal terminal;
  TempFolder locks;
};

TEST_F(PortLockTest, ALockWhoseOwnerIsGoneIsNamedWithTheCommandThatRemovesIt) {
  const long gone = ProcessNumberOfNoProcess();
  std::string binaryPid(4, '\0');
  const std::int32_t gone32 = static_cast<std::int32_t>(gone);
  binaryPid.replace(0, 4, reinterpret_cast<const char*>(&gone32), 4);
  const struct {
    const char* form;
    std::string content;
    long pid;
    std::string program;
  } rows[] = {
      {"serial programs' text", std::string(10 - std::to_string(gone).size(), ' ') + std::to_string(gone) + "\n", gone,
       ""},
      {"QSerialPort's", std::to_string(gone) + "\nminicom\nbench\n", gone, "minicom"},
      // The number now belongs to another program (this test): the owner is gone all the same.
      {"a number used again", std::to_string(getpid()) + "\nminicom\nbench\n", getpid(), "minicom"},
      {"binary", binaryPid, gone, ""},
      {"empty", "", 0, ""},
  };
  for (const auto& row : rows) {
    WriteWholeFile(LockPath(), row.content);
    const instrument::PortDiagnosis diagnosis = Diagnose();
    ASSERT_EQ(diagnosis.trouble, PortTrouble::StaleLock) << row.form;
    ASSERT_TRUE(diagnosis.lock) << row.form;
    EXPECT_EQ(diagnosis.lock->path, LockPath()) << row.form;
    EXPECT_EQ(diagnosis.lock->pid, row.pid) << row.form;
    EXPECT_EQ(diagnosis.lock->program, row.program) << row.form;
    EXPECT_FALSE(diagnosis.lock->running) << row.form;
    const std::string text = instrument::PortTroubleText(diagnosis);
    const std::string owner = row.pid == 0 ? "a program it does not name"
                                           : (row.program.empty() ? "a program" : row.program) + " (process " +
                                                 std::to_string(row.pid) + "), which no longer runs";
    EXPECT_NE(text.find("Reason: the port is locked by a stale lock file, " + LockPath() + ", left by " + owner +
                        ". Remove it with\n  rm " + LockPath() + "\nthen open the port again.\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(PortLockTest, ALockOfARunningProgramNamesItAsTheHolder) {
  WriteWholeFile(LockPath(), std::to_string(getpid()) + "\n");
  const instrument::PortDiagnosis diagnosis = Diagnose();
  ASSERT_EQ(diagnosis.trouble, PortTrouble::Held);
  ASSERT_TRUE(diagnosis.lock && diagnosis.lock->running);
  // The program's name comes from the running process when the file has none.
  std::string name = ReadWholeFile("/proc/self/comm");
  name.pop_back();
  ASSERT_FALSE(diagnosis.holders.empty());
  EXPECT_EQ(diagnosis.holders.front(),
            name + " (process " + std::to_string(getpid()) + ", lock file " + LockPath() + ")");
  EXPECT_NE(instrument::PortTroubleText(diagnosis).find("Reason: the port is held by another program: " + name),
            std::string::npos);
}

TEST_F(PortLockTest, ALockUnderTheRealDevicesNameIsFoundThroughALink) {
  TempFolder links;
  const std::string link = links.File("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  fs::create_symlink(terminal.DevicePath(), link);
  WriteWholeFile(LockPath(), std::to_string(ProcessNumberOfNoProcess()) + "\n");
  const instrument::PortDiagnosis diagnosis = instrument::DiagnosePort(link, {locks.Path().string()});
  EXPECT_EQ(diagnosis.trouble, PortTrouble::StaleLock);
  // Without a lock file the same device is not said to be locked.
  fs::remove(LockPath());
  EXPECT_FALSE(instrument::DiagnosePort(link, {locks.Path().string()}).lock);
}

TEST(PortTroubleText, AnotherUsersStaleLockIsRemovedWithSudo) {
  instrument::PortDiagnosis diagnosis;
  diagnosis.device = "/dev/ttyUSB0";
  diagnosis.trouble = PortTrouble::StaleLock;
  diagnosis.lock = instrument::PortLock{"/run/lock/LCK..ttyUSB0", 4321, "minicom", false, true};
  EXPECT_EQ(instrument::PortTroubleText(diagnosis),
            "Device tried: /dev/ttyUSB0\n"
            "Reason: the port is locked by a stale lock file, /run/lock/LCK..ttyUSB0, left by minicom (process 4321), "
            "which no longer runs. Remove it with\n"
            "  sudo rm /run/lock/LCK..ttyUSB0\n"
            "then open the port again.\n");
}

TEST(PortListText, TheAdviceNamesWhereEachFrontEndChoosesAndTheSettingsFile) {
  const std::vector<instrument::SerialPortEntry> ports{
      {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI", {"/dev/serial/by-id/usb-FTDI-if00-port0"}}};
  const std::string settings = "/home/ann/.config/quenrik.ini";
  const std::string list = "Serial ports on this machine:\n"
                           "  /dev/ttyUSB0  FT232R USB UART, made by FTDI, serial number A50285BI\n"
                           "    also /dev/serial/by-id/usb-FTDI-if00-port0 (stays the same when replugged)\n";
  const std::string file = "set port= in the [Settings] section of " + settings;
  const std::string closed = " while the Quenrik window is closed (it writes that file as it ends).\n";
  EXPECT_EQ(instrument::PortListText(ports, {instrument::PortAdvice::FrontEnd::Window, settings}),
            list + "Choose it in the Options menu, or " + file + ", e.g. port=/dev/ttyUSB0," + closed);
  EXPECT_EQ(instrument::PortListText(ports, {instrument::PortAdvice::FrontEnd::Console, settings}),
            list + "Choose it with --port, e.g. --port /dev/ttyUSB0, or " + file + closed);
  EXPECT_EQ(instrument::PortListText({}, {instrument::PortAdvice::FrontEnd::Window, settings})
                .rfind("Serial ports on this machine: none found.\nChoose it in the Options menu, or ", 0),
            0u);
}

}  // namespace
