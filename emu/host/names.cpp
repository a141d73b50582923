/*
** names.cpp: variable and event names from the module's catalogue (see
** names.h).
*/
#include "emu/host/names.h"

#include <cstring>

#include "catalog/catalog.h"

namespace tvxhost {
namespace {

// Folds only ASCII a-z to upper case before comparing, so "Airspeed" and "AIRSPEED" match; it
// returns true only when both strings end at the same point, because an earlier end puts 0 against
// a non-zero character.
bool sameName(const char* a, const char* b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

// Scans the whole table in id order and skips null or empty entries, so the lowest matching id
// wins; a null or empty name gives -1 at once.
int32_t tokenIdOf(const char* name) {
  if (!name || !*name) return -1;
  for (int32_t id = 0; id < tvx::kTokenCount; id++) {
    const char* n = tvx::TokenNameTable[id];
    if (n && *n && sameName(n, name)) return id;
  }
  return -1;
}

const char* tokenNameOf(uint32_t token) {
  if (token >= static_cast<uint32_t>(tvx::kTokenCount)) return "";
  const char* n = tvx::TokenNameTable[token];
  return n ? n : "";
}

const char* eventNameOf(int32_t eventId) {
  // Ids of zero or below are never looked up; the scan ends at kEventCount or at the first entry
  // with a null name, whichever comes first.
  if (eventId <= 0) return "";
  for (int i = 0; i < tvx::kEventCount && tvx::EventTable[i].name; i++) {
    if (tvx::EventTable[i].eventId == eventId) return tvx::EventTable[i].name;
  }
  return "";
}

}  // namespace tvxhost
