/*
** os_posix.h: helpers of the POSIX platform layer that its tests reach.
*/
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "platform/os.h"

namespace tvx {

/* The file-system calls of the POSIX layer (os_posix.cpp and the reader,
** ini_posix.cpp), reached through one table as the module reaches the
** layer through OsMethods.  Each entry takes the arguments of the call it
** is named for and answers as it does, errno included; open always takes
** its mode.  Whoever must run the layer over files of its own installs a
** table with osInstallFileCalls() (the fuzz host keeps the reader's files
** in memory, without a system call per question); nullptr puts the
** system's calls back.  A table of one's own may hand what it does not
** keep itself to osSystemFileCalls(). */
struct PosixFileCalls {
  int (*stat)(const char* path, struct stat* out);
  int (*lstat)(const char* path, struct stat* out);
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fcntl)(int fd, int command, int argument);
  int (*fstat)(int fd, struct stat* out);
  ssize_t (*pread)(int fd, void* out, size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  ssize_t (*readlink)(const char* path, char* out, size_t size);
  int (*mkostemp)(char* pattern, int flags);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  DIR* (*opendir)(const char* path);
  int (*dirfd)(DIR* dir);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  int (*fstatat)(int folder, const char* name, struct stat* out, int flags);
  int (*unlinkat)(int folder, const char* name, int flags);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  int (*faccessat)(int folder, const char* path, int mode, int flags);
  ssize_t (*flistxattr)(int fd, char* names, size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
};

/* The calls in force, and the system's own. */
const PosixFileCalls& osFileCalls();
const PosixFileCalls& osSystemFileCalls();
void osInstallFileCalls(const PosixFileCalls* calls);

/* The log file handle is the descriptor plus one, so that descriptor 0 is
** a file and nullptr is none. */
OsFile osFileFromDescriptor(int fd);
int osDescriptorOfFile(OsFile file);   /* -1 for none */

/* Open path (flags as for open()) only when it is a regular file or a link
** to one, and never wait on what sits there: a pipe with no one at the
** other end, a device, a folder or a socket gives -1 at once, and a device
** is not even opened.  O_CREAT makes a file (mode 0644) only where nothing
** at all is at the name, never at the far end of a link that leads
** nowhere.  The descriptor is blocking as usual; status is what it refers
** to. */
int osOpenRegular(const char* path, int flags, struct stat* status);

/* The system's words for an error number, cut to fit out. */
void osErrorText(int error, char* out, uint32_t size);

/* The tick count of a monotonic clock reading: milliseconds, modulo 2^32. */
uint32_t osTicksOfClock(uint64_t seconds, uint64_t nanoseconds);

}  // namespace tvx
