/*
** names.h: names the simulated simulator knows its variables and events by.
**
** The simulator numbers its gauge variables and events itself; the module's
** catalogue holds the same numbering, so the host reads the names from it
** rather than keeping a second copy.
*/
#pragma once
#include <cstdint>

namespace tvxhost {

/* Token id of a variable name, letter case ignored; -1 when unknown. */
int32_t tokenIdOf(const char* name);
/* Name of a token id; "" when it has none. */
const char* tokenNameOf(uint32_t token);
/* Name of a simulator event number; "" when none is known. */
const char* eventNameOf(int32_t eventId);

}  // namespace tvxhost
