/*
** libc_faults.cpp: the C library calls of the test binary, with faults on
** demand (see libc_faults.h).
**
** A definition in the executable takes the place of the C library's for the
** whole process, so the module's code linked into the test reaches these.
** Each one finds the C library's entry with dlsym(RTLD_NEXT) and, unless an
** armed fault matches, calls it unchanged.  The path of a descriptor is read
** from /proc/self/fd only while something is armed.
*/
#include "tests/faults/libc_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

namespace tvxfault {
namespace {

struct Armed {
  Fault fault;
  int matched = 0;
  std::vector<uint32_t> sizes;
};

std::vector<Armed>& armed() {
  static std::vector<Armed> list;
  return list;
}

std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

const char* nameOf(Call call) {
  switch (call) {
    case Call::Write: return "write";
    case Call::Pread: return "pread";
    case Call::Fsync: return "fsync";
    case Call::Close: return "close";
    case Call::Mkostemp: return "mkostemp";
    case Call::Rename: return "rename";
  }
  return "?";
}

/* Set while a fault's own bookkeeping runs, so that the calls it makes
** itself (readlink, vector growth) are never spoilt or counted. */
bool busy = false;

/* A 32-bit build with 64-bit file offsets declares pread and mkostemp under
** their 64-bit names, so the definitions below stand for pread64 and
** mkostemp64 there; they must pass on to those entries, or the C library
** would get offsets cut to 32 bits and files opened without large-file
** support. */
#ifdef __USE_FILE_OFFSET64
constexpr const char kPreadEntry[] = "pread64";
constexpr const char kMkostempEntry[] = "mkostemp64";
#else
constexpr const char kPreadEntry[] = "pread";
constexpr const char kMkostempEntry[] = "mkostemp";
#endif

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

std::string pathOfDescriptor(int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = 0;
  return target;
}

/* The fault that takes this call, if any; null to let it through.  Every
** armed fault that matches counts the call, so that two faults on the same
** calls (a short write, then a failing one) each see them all. */
const Fault* decide(Call call, const std::string& path, uint32_t size) {
  const Fault* taken = nullptr;
  bool noted = false;
  for (Armed& a : armed()) {
    if (a.fault.call != call || path.find(a.fault.pathPart) == std::string::npos) continue;
    if (!noted) calls().push_back(std::string(nameOf(call)) + " " + path);
    noted = true;
    int index = a.matched++;
    a.sizes.push_back(size);
    bool spoils = a.fault.action != Action::Observe && index >= a.fault.skip &&
                  (a.fault.times < 0 || index < a.fault.skip + a.fault.times);
    if (spoils && !taken) taken = &a.fault;
  }
  return taken;
}

const Fault* decideForDescriptor(Call call, int fd, uint32_t size) {
  if (armed().empty() || busy) return nullptr;
  busy = true;
  const Fault* f = decide(call, pathOfDescriptor(fd), size);
  busy = false;
  return f;
}

const Fault* decideForPath(Call call, const char* path) {
  if (armed().empty() || busy || !path) return nullptr;
  busy = true;
  const Fault* f = decide(call, path, 0);
  busy = false;
  return f;
}

size_t halfOf(size_t n) { return n > 1 ? n / 2 : n; }

/* The call of a hung fault: wait for the signal that ends the process. */
void hang() {
  for (;;) pause();
}

}  // namespace

void arm(const std::vector<Fault>& faults) {
  busy = true;
  armed().clear();
  calls().clear();
  for (const Fault& f : faults) armed().push_back({f, 0, {}});
  busy = false;
}

void disarm() {
  busy = true;
  armed().clear();
  busy = false;
}

std::vector<std::string> journal() {
  busy = true;
  std::vector<std::string> copy = calls();
  busy = false;
  return copy;
}

int matched(size_t i) { return i < armed().size() ? armed()[i].matched : 0; }

std::vector<uint32_t> sizes(size_t i) {
  return i < armed().size() ? armed()[i].sizes : std::vector<uint32_t>{};
}

}  // namespace tvxfault

using tvxfault::Action;
using tvxfault::Call;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = tvxfault::next<ssize_t (*)(int, const void*, size_t)>("write");
  const tvxfault::Fault* f = tvxfault::decideForDescriptor(Call::Write, fd, static_cast<uint32_t>(size));
  if (!f) return real(fd, data, size);
  if (f->action == Action::Hang) tvxfault::hang();
  if (f->action == Action::Short) return real(fd, data, tvxfault::halfOf(size));
  errno = f->error;
  return -1;
}

ssize_t pread(int fd, void* out, size_t size, off_t offset) {
  static auto real = tvxfault::next<ssize_t (*)(int, void*, size_t, off_t)>(tvxfault::kPreadEntry);
  const tvxfault::Fault* f = tvxfault::decideForDescriptor(Call::Pread, fd, static_cast<uint32_t>(size));
  if (!f) return real(fd, out, size, offset);
  if (f->action == Action::Hang) tvxfault::hang();
  if (f->action == Action::Short) return real(fd, out, tvxfault::halfOf(size), offset);
  errno = f->error;
  return -1;
}

int fsync(int fd) {
  static auto real = tvxfault::next<int (*)(int)>("fsync");
  const tvxfault::Fault* f = tvxfault::decideForDescriptor(Call::Fsync, fd, 0);
  if (!f) return real(fd);
  if (f->action == Action::Hang) tvxfault::hang();
  errno = f->error;
  return -1;
}

/* A failing close still closes the descriptor, as the system's does. */
int close(int fd) {
  static auto real = tvxfault::next<int (*)(int)>("close");
  const tvxfault::Fault* f = tvxfault::decideForDescriptor(Call::Close, fd, 0);
  int result = real(fd);
  if (!f) return result;
  if (f->action == Action::Hang) tvxfault::hang();
  errno = f->error;
  return -1;
}

int mkostemp(char* name, int flags) {
  static auto real = tvxfault::next<int (*)(char*, int)>(tvxfault::kMkostempEntry);
  const tvxfault::Fault* f = tvxfault::decideForPath(Call::Mkostemp, name);
  if (!f) return real(name, flags);
  if (f->action == Action::Hang) tvxfault::hang();
  errno = f->error;
  return -1;
}

int rename(const char* from, const char* to) noexcept {
  static auto real = tvxfault::next<int (*)(const char*, const char*)>("rename");
  const tvxfault::Fault* f = tvxfault::decideForPath(Call::Rename, from);
  if (!f) return real(from, to);
  if (f->action == Action::Hang) tvxfault::hang();
  errno = f->error;
  return -1;
}

}  // extern "C"
