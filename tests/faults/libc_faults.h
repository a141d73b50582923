/*
** libc_faults.h: make the C library calls of the POSIX platform layer fail
** on demand.
**
** The platform layer writes its log, reads the configuration and rewrites
** it through open descriptors and a sibling temporary file.  A test binary
** that links libc_faults.cpp defines write, pread, fsync, close, mkostemp
** and rename itself; every call goes on to the C library's own entry
** unless a fault is armed for it.  A fault names the call, a piece of the
** path it must concern (the file behind the descriptor, the temporary
** name's template, or the name being renamed), how many matching calls to
** let through first and how many to spoil, and what to do to them.
**
** Calls on other files, and all calls while nothing is armed, are left
** alone, so the test framework and the rest of the process run as usual.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tvxfault {

enum class Call { Write, Pread, Fsync, Close, Mkostemp, Rename };

enum class Action {
  Fail,       /* return -1 with errno set to `error` */
  Short,      /* write or read only half of the bytes asked for (at least one) */
  Observe,    /* let the call through; only count it and note its size */
  Hang,       /* never return: the process waits there until it is killed */
};

struct Fault {
  Call call;
  std::string pathPart;   /* the call concerns a path that contains this */
  int skip = 0;           /* matching calls let through before the first spoilt */
  int times = -1;         /* matching calls spoilt after that; -1 = all */
  Action action = Action::Fail;
  int error = 5;          /* EIO */
};

/* Arm the faults (replacing any armed before) and reset the counts. */
void arm(const std::vector<Fault>& faults);
void disarm();

/* How many calls matched fault i since it was armed, and the byte counts
** asked for by the write or read calls among them, in order. */
int matched(size_t i);
std::vector<uint32_t> sizes(size_t i);

/* Every call that matched any armed fault since they were armed, once
** each, in the order the calls were made: "fsync <path>", "rename
** <path>", ... with the path the call concerns (as for pathPart).  What
** no kill can show, the order of the flushes and the rename, shows here. */
std::vector<std::string> journal();

}  // namespace tvxfault
