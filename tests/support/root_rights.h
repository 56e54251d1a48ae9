// Giving up root's rights in a test's child process, or for a while in the test's own, so that permission bits hold.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

// As root, becomes the unprivileged user "nobody"; anyone else is bound by permission bits already.
inline bool DropRootRights() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

// As root, makes this whole process the unprivileged user "nobody" (real and effective ids, so that access() and
// open() both meet the permission bits) for as long as it lives, then takes root's rights back; for a test that
// must meet permission bits inside its own process. Anyone else is bound by them already, and nothing changes.
class WithoutRootRights {
 public:
  explicit WithoutRootRights(bool wanted = true) {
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
  ~WithoutRootRights() {
    if (!tried_) return;
    if (setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0) setgroups(groups_.size(), groups_.data());
  }
  WithoutRootRights(const WithoutRootRights&) = delete;
  WithoutRootRights& operator=(const WithoutRootRights&) = delete;

  // False when root's rights could not be given up.
  bool Active() const { return active_; }

 private:
  std::vector<gid_t> groups_;
  bool tried_ = false;
  bool active_ = false;
};
