/*
** os_posix.h: helpers of the POSIX platform layer that its tests reach.
*/
#pragma once
#include <sys/stat.h>

#include <cstdint>

#include "platform/os.h"

namespace tvx {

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

/* The tick count of a monotonic clock reading: milliseconds, modulo 2^32. */
uint32_t osTicksOfClock(uint64_t seconds, uint64_t nanoseconds);

}  // namespace tvx
