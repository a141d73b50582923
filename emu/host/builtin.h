/*
** builtin.h: the demo scenario and configuration the host runs when it is
** given no scenario (see builtin.cpp).
*/
#pragma once

namespace tvxhost {

extern const char* const kBuiltinScenario;
extern const char* const kBuiltinConfig;

}  // namespace tvxhost
