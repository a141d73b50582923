/*
** system.h: the Windows the 32-bit module meets in the emulated machine:
** the functions it imports from KERNEL32, msvcrt and WINMM, and the
** libraries it finds at run time (the host module, the card).
*/
#pragma once
#include <cstdint>
#include <string>

namespace w32 {

/* msvcrt's printf: format with the arguments found from args on. */
std::string formatGuest(const std::string& format, uint32_t args);

}  // namespace w32
