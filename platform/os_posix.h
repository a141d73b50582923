/*
** os_posix.h: helpers of the POSIX platform layer that its tests reach.
*/
#pragma once
#include <cstdint>

#include "platform/os.h"

namespace tvx {

/* The log file handle is the descriptor plus one, so that descriptor 0 is
** a file and nullptr is none. */
OsFile osFileFromDescriptor(int fd);
int osDescriptorOfFile(OsFile file);   /* -1 for none */

/* The tick count of a monotonic clock reading: milliseconds, modulo 2^32. */
uint32_t osTicksOfClock(uint64_t seconds, uint64_t nanoseconds);

}  // namespace tvx
