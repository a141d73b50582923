/*
** os_posix.cpp: the OS methods of the module on Linux and other POSIX
** systems.
**
** Each method stands in for the Windows service of the same purpose: the
** module's own file name comes from dladdr, host modules are found among
** the shared objects already loaded, the log is a plain file of its own
** name (never reached through a link, and locked against a second module)
** written with one write per line, only regular files are opened by name
** (and never so that the open could wait), the tick count is the monotonic clock in
** milliseconds, and the configuration is read by the module's own INI
** reader (ini_posix.cpp).  The joystick reading comes from a WINMM.so that
** the host process has loaded, when there is one.
*/
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "platform/ini.h"
#include "platform/os.h"
#include "platform/os_posix.h"

namespace tvx {

/* ---- module and libraries ----------------------------------------------- */

/* The name the loader knows the module by is the path the host opened it
** with; a relative one is made whole against the current folder, as the
** log and configuration paths built from it must name files beside the
** module wherever the module later looks. */
static uint32_t posixModuleFileName(char* out, uint32_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&posixModuleFileName), &info) || !info.dli_fname ||
      !info.dli_fname[0]) {
    return 0;
  }
  size_t nameLength = strlen(info.dli_fname);
  size_t prefix = 0;
  if (info.dli_fname[0] != '/') {
    if (!getcwd(out, size)) {
      out[0] = 0;
      return 0;
    }
    prefix = strlen(out);
    if (prefix == 0 || out[prefix - 1] != '/') {
      if (prefix + 1 >= size) {
        out[0] = 0;
        return 0;
      }
      out[prefix++] = '/';
    }
  }
  if (prefix + nameLength >= size) {
    out[0] = 0;
    return 0;
  }
  memcpy(out + prefix, info.dli_fname, nameLength + 1);
  return static_cast<uint32_t>(prefix + nameLength);
}

/* Never loads: only a shared object already in the process, found by the
** name it was loaded with or by its soname. */
static OsLibrary posixFindLoadedModule(const char* name) {
  if (!name || !name[0]) return nullptr;
  return dlopen(name, RTLD_NOW | RTLD_NOLOAD);
}

static OsLibrary posixLibraryLoad(const char* path) {
  if (!path || !path[0]) return nullptr;
  return dlopen(path, RTLD_NOW);
}

static void* posixLibrarySymbol(OsLibrary lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

static void posixLibraryFree(OsLibrary lib) {
  if (lib) dlclose(lib);
}

/* ---- the file-system calls ---------------------------------------------- */

/* open and fcntl take a variable argument list, which a table entry cannot
** name; these pass theirs on. */
static int systemOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
static int systemFcntl(int fd, int command, int argument) { return fcntl(fd, command, argument); }

static const PosixFileCalls SystemFileCalls = {
    .stat = stat,
    .lstat = lstat,
    .open = systemOpen,
    .fcntl = systemFcntl,
    .fstat = fstat,
    .pread = pread,
    .write = write,
    .fsync = fsync,
    .close = close,
    .fchmod = fchmod,
    .fchown = fchown,
    .readlink = readlink,
    .mkostemp = mkostemp,
    .rename = rename,
    .unlink = unlink,
    .opendir = opendir,
    .dirfd = dirfd,
    .readdir = readdir,
    .closedir = closedir,
    .fstatat = fstatat,
    .unlinkat = unlinkat,
    .flock = flock,
    .ftruncate = ftruncate,
    .faccessat = faccessat,
    .flistxattr = flistxattr,
    .fgetxattr = fgetxattr,
    .fsetxattr = fsetxattr,
};

/* Set only by osInstallFileCalls(); null means the system's own. */
static const PosixFileCalls* InstalledFileCalls = nullptr;

const PosixFileCalls& osFileCalls() {
  return InstalledFileCalls ? *InstalledFileCalls : SystemFileCalls;
}

const PosixFileCalls& osSystemFileCalls() { return SystemFileCalls; }

void osInstallFileCalls(const PosixFileCalls* calls) { InstalledFileCalls = calls; }

/* ---- files by name ----------------------------------------------------- */

/* A pipe opened for reading blocks until a writer comes, one opened for
** writing until a reader comes, and opening a device can reset what hangs
** on it (a serial port drops its control lines).  So the name is looked at
** first, and only a regular file is opened, without waiting; what was
** opened is looked at again, as the name may have changed meanwhile.  A
** file is made only where nothing is at the name: O_EXCL never follows a
** link, so none is made at the far end of a link that leads nowhere. */
int osOpenRegular(const char* path, int flags, struct stat* status) {
  if (!path || !path[0]) return -1;
  const PosixFileCalls& sys = osFileCalls();
  struct stat st;
  if (sys.stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return -1;
  } else if (errno != ENOENT || !(flags & O_CREAT)) {
    return -1;
  } else {
    flags |= O_EXCL;
  }
  int fd;
  do {
    fd = sys.open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int mode = sys.fcntl(fd, F_GETFL, 0);
  if (sys.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || mode < 0 ||
      sys.fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
    sys.close(fd);
    return -1;
  }
  if (status) *status = st;
  return fd;
}

static uint32_t posixFileKind(const char* path) {
  struct stat st;
  if (!path || !path[0] || osFileCalls().stat(path, &st) != 0) return kFileMissing;
  return S_ISREG(st.st_mode) ? kFileRegular : kFileOther;
}

static uint32_t posixNameKind(const char* path) {
  struct stat st;
  if (!path || !path[0] || osFileCalls().lstat(path, &st) != 0) return kFileMissing;
  if (S_ISLNK(st.st_mode)) return kFileLink;
  return S_ISREG(st.st_mode) ? kFileRegular : kFileOther;
}

void osErrorText(int error, char* out, uint32_t size) {
  if (!out || size == 0) return;
  snprintf(out, size, "%s", strerror(error));
}

/* The configuration is looked at as the reader will open it (links
** followed, only a regular file), and its first bytes for the mark of
** UTF-16 text, which a reader of bytes finds no key in. */
static uint32_t posixFileProblem(const char* path, char* reason, uint32_t size) {
  if (reason && size) reason[0] = 0;
  struct stat st;
  if (!path || !path[0]) return kFileFine;
  const PosixFileCalls& sys = osFileCalls();
  if (sys.stat(path, &st) != 0) {
    if (errno == ENOENT) return kFileFine;
    if (errno == ELOOP) return kFileLinkLoop;
    osErrorText(errno, reason, size);
    return kFileUnreadable;
  }
  if (!S_ISREG(st.st_mode)) return kFileNotRegular;
  if (static_cast<uint64_t>(st.st_size) > kConfigSizeLimit) return kFileTooLarge;
  int fd = osOpenRegular(path, O_RDONLY, &st);
  if (fd < 0) {
    osErrorText(errno, reason, size);
    return kFileUnreadable;
  }
  uint8_t mark[2] = {0, 0};
  ssize_t n = sys.pread(fd, mark, sizeof mark, 0);
  sys.close(fd);
  bool utf16 = n == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
  return utf16 ? kFileUtf16 : kFileFine;
}

/* ---- the log file -------------------------------------------------------- */

/* The log is the module's own file, at its own name: a link there (to the
** configuration, to any file of the user's) is never written through, and
** anything but a regular file is left alone, as osOpenRegular leaves it.
** Nor is a file that has another name as well (a hard link).  The file
** is locked before it is emptied: a second module in the same
** folder finds it held and goes without a log, instead of emptying the
** first one's under its feet.  The lock lasts as long as the descriptor. */
static OsFile posixFileCreate(const char* path) {
  if (!path || !path[0]) return nullptr;
  const PosixFileCalls& sys = osFileCalls();
  struct stat named;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (sys.lstat(path, &named) == 0) {
    if (!S_ISREG(named.st_mode)) return nullptr;
  } else if (errno != ENOENT) {
    return nullptr;
  } else {
    flags |= O_EXCL;
  }
  int fd;
  do {
    fd = sys.open(path, flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st;
  int mode = sys.fcntl(fd, F_GETFL, 0);
  /* A file of more than one name is another's too: a hard link at the
  ** log's name to the configuration would be emptied with the log. */
  bool same = sys.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
              ((flags & O_EXCL) || (st.st_dev == named.st_dev && st.st_ino == named.st_ino));
  if (!same || mode < 0 || sys.flock(fd, LOCK_EX | LOCK_NB) != 0 || sys.ftruncate(fd, 0) != 0 ||
      sys.fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
    sys.close(fd);
    return nullptr;
  }
  return osFileFromDescriptor(fd);
}

/* One write per piece, as the Windows log writes each line at once; a
** write that takes only part of it is continued, not repeated. */
static int posixFileWrite(OsFile file, const void* data, uint32_t size) {
  int fd = osDescriptorOfFile(file);
  if (fd < 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = osFileCalls().write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    p += n;
    size -= static_cast<uint32_t>(n);
  }
  return 1;
}

static void posixFileClose(OsFile file) {
  int fd = osDescriptorOfFile(file);
  if (fd >= 0) osFileCalls().close(fd);
}

OsFile osFileFromDescriptor(int fd) {
  return reinterpret_cast<OsFile>(static_cast<intptr_t>(fd) + 1);
}

int osDescriptorOfFile(OsFile file) {
  intptr_t v = reinterpret_cast<intptr_t>(file);
  return (v <= 0 || v > INT32_MAX) ? -1 : static_cast<int>(v - 1);
}

/* ---- time ---------------------------------------------------------------- */

uint32_t osTicksOfClock(uint64_t seconds, uint64_t nanoseconds) {
  /* Modulo 2^32 like GetTickCount, which wraps after 49.7 days. */
  return static_cast<uint32_t>(seconds * 1000u + nanoseconds / 1000000u);
}

static uint32_t posixTickCount() {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return osTicksOfClock(static_cast<uint64_t>(now.tv_sec), static_cast<uint64_t>(now.tv_nsec));
}

static void posixSleep(uint32_t ms) {
  struct timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000u);
  left.tv_nsec = static_cast<long>((ms % 1000u) * 1000000u);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

/* ---- joystick -------------------------------------------------------------- */

using JoyGetPosExFn = uint32_t (*)(uint32_t, JoyInfoEx*);

/* The reading entry of the WINMM.so in the process, once found.  Its
** library stays open (the lookup holds a reference), so the entry stays
** valid until osResetState() lets it go. */
static OsLibrary JoyLibrary = nullptr;
static JoyGetPosExFn JoyEntry = nullptr;

static JoyGetPosExFn findJoyEntry() {
  if (JoyEntry) return JoyEntry;
  OsLibrary lib = dlopen("WINMM.so", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void* entry = dlsym(lib, "joyGetPosEx");
  if (!entry) {
    dlclose(lib);
    return nullptr;
  }
  JoyLibrary = lib;
  JoyEntry = reinterpret_cast<JoyGetPosExFn>(entry);
  return JoyEntry;
}

static uint32_t posixJoyGetPosEx(uint32_t joystick, JoyInfoEx* info) {
  JoyGetPosExFn entry = findJoyEntry();
  if (!entry || !info) return kJoyErrParms;
  return entry(joystick, info);
}

static uint32_t posixSetErrorMode(uint32_t) { return 0; }

/* ---- the live page ---------------------------------------------------------
** A POSIX shared-memory object /tarvex-live-<pid>, mode 0600, created
** exclusively.  One that is there already was left by a process of the same
** id that ended without stopping, or belongs to a second module in this
** process: it is someone else's and stays, and the page takes the next free
** name of /tarvex-live-<pid>.1 to .7 instead. */
static char PageName[48];

static void* posixPageMake(uint32_t size, uint32_t* pid) {
  const uint32_t self = static_cast<uint32_t>(getpid());
  if (pid) *pid = self;
  if (PageName[0]) return nullptr;   /* one page per module */
  int fd = -1;
  for (int n = 0; n < 8 && fd < 0; n++) {
    if (n == 0) {
      snprintf(PageName, sizeof PageName, "/tarvex-live-%lu", static_cast<unsigned long>(self));
    } else {
      snprintf(PageName, sizeof PageName, "/tarvex-live-%lu.%d", static_cast<unsigned long>(self), n);
    }
    fd = shm_open(PageName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    PageName[0] = 0;
    return nullptr;
  }
  void* page = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
    page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  if (page == MAP_FAILED) {
    shm_unlink(PageName);
    PageName[0] = 0;
    return nullptr;
  }
  return page;
}

static void posixPageDrop(void* page, uint32_t size) {
  if (page) munmap(page, size);
  if (PageName[0]) shm_unlink(PageName);
  PageName[0] = 0;
}

/* ---- the table ------------------------------------------------------------- */

static const OsMethods PosixMethods = {
    .moduleFileName = posixModuleFileName,
    .findLoadedModule = posixFindLoadedModule,
    .fileCreate = posixFileCreate,
    .fileWrite = posixFileWrite,
    .fileClose = posixFileClose,
    .tickCount = posixTickCount,
    .sleep = posixSleep,
    .libraryLoad = posixLibraryLoad,
    .librarySymbol = posixLibrarySymbol,
    .libraryFree = posixLibraryFree,
    .profileString = iniGetString,
    .profileSection = iniGetSection,
    .profileSectionNames = iniGetSectionNames,
    .profileDeleteKey = iniDeleteKey,
    .profileReadSection = iniReadSection,
    .profileDeleteKeys = iniDeleteKeys,
    .joyGetPosEx = posixJoyGetPosEx,
    .setErrorMode = posixSetErrorMode,
    .fileKind = posixFileKind,
    .nameKind = posixNameKind,
    .fileProblem = posixFileProblem,
    .pageMake = posixPageMake,
    .pageDrop = posixPageDrop,
};

const OsMethods& osPlatform() { return PosixMethods; }

void osResetState() {
  if (JoyLibrary) dlclose(JoyLibrary);
  JoyLibrary = nullptr;
  JoyEntry = nullptr;
  iniResetState();
}

}  // namespace tvx
