// The capability calls that give up root's rights over permission bits, the file-size limit, the system-call filter
// that refuses files without a name, and the forked child.
#include "privileges.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <system_error>

namespace test_support {

namespace {

constexpr int kRightsOverPermissionBits[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

}  // namespace

bool DropRootRights() {
  if (geteuid() != 0) return true;
  // The bounding set caps what exec grants root, so a program started later cannot take the rights back.
  for (const int capability : kRightsOverPermissionBits)
    if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, sets) != 0) return false;
  for (const int capability : kRightsOverPermissionBits) {
    const std::uint32_t bit = 1u << (capability % 32);
    __user_cap_data_struct& set = sets[capability / 32];
    set.effective &= ~bit;
    set.permitted &= ~bit;
    set.inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, sets) == 0;
}

bool BecomeNobody() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

std::optional<std::string> CopyForAnyUser(const std::string& program, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
    std::error_code error;
    if ((fs::status(above, error).permissions() & fs::perms::others_exec) == fs::perms::none) return std::nullopt;
    if (above == above.root_path()) break;
  }
  const fs::path copy = folder / fs::path(program).filename();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec;
  fs::permissions(folder, open);
  fs::permissions(copy, open);
  return copy.string();
}

bool LimitFileSize(std::uint64_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool RefuseNamelessFiles() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
  constexpr std::uint32_t kOpen = __NR_open;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
  constexpr std::uint32_t kOpen = ~0u;  // only openat
#else
  return false;
#endif
#ifdef __NR_openat2
  constexpr std::uint32_t kOpenat2 = __NR_openat2;
#else
  constexpr std::uint32_t kOpenat2 = 437;
#endif
  // The low half of a call's argument: the open flags (both architectures are little-endian).
  const auto argument = [](std::size_t index) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t));
  };
  const std::uint32_t nameless = O_TMPFILE & ~O_DIRECTORY;
  // clang-format off
  sock_filter program[] = {
    /*  0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /*  1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
    /*  2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /*  3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /*  4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpenat2, 0, 1),
    /*  5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    /*  6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
    /*  7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
    /*  8 */ BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),
    /*  9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 0, 3),
    /* 10 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, nameless, 0, 1),
    /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // clang-format on
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

int RunInChild(const std::function<int()>& body, const std::function<bool()>& prepare) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (prepare && !prepare()) _exit(120);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunAsOrdinaryUser(const std::function<int()>& body) { return RunInChild(body, DropRootRights); }

WithoutRootRights::WithoutRootRights(bool wanted) {
  if (!wanted || geteuid() != 0) return;
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  const int count = getgroups(0, nullptr);
  groups_.resize(count > 0 ? count : 0);
  if (count > 0) getgroups(count, groups_.data());
  // The saved ids stay root's, so the rights can be taken back.
  tried_ = true;
  active_ = setgroups(0, nullptr) == 0 && setresgid(gid, gid, 0) == 0 && setresuid(uid, uid, 0) == 0;
}

WithoutRootRights::~WithoutRootRights() {
  if (!tried_) return;
  if (setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0) setgroups(groups_.size(), groups_.data());
}

}  // namespace test_support
