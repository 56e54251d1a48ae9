// Giving up root's rights in a test's child process, so that permission bits hold for it.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// As root, becomes the unprivileged user "nobody"; anyone else is bound by permission bits already.
inline bool DropRootRights() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}
