/*
** format.h: printf into a std::string, for the tools' texts.
*/
#pragma once
#include <string>

namespace tvxtools {

std::string format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace tvxtools
