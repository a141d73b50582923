/*
** livepages.h: removing the live pages of a child process the test made
** and ended.  A child that is killed, or ends with _exit, leaves its page in
** /dev/shm (no stop, no destructors); the test that made the child clears
** it away, as it does the child's folder.
*/
#pragma once
#include <sys/mman.h>
#include <sys/types.h>

#include <string>

namespace tvxtest {

inline void removeLivePagesOf(pid_t pid) {
  const std::string name = "/tarvex-live-" + std::to_string(pid);
  shm_unlink(name.c_str());
  for (int n = 1; n < 8; n++) shm_unlink((name + "." + std::to_string(n)).c_str());
}

}  // namespace tvxtest
