/*
** keyfamilies.cpp: the rows of the key families and how each names its
** keys.  The handlers live with the state they write: assign.cpp (axes,
** host reads, buttons), valuedefs.cpp (Sets, variables), settings.cpp
** (scalar settings and the obsolete keys).
*/
#include "config/keyfamilies.h"

#include <cstdio>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/valuedefs.h"

namespace tvx {
namespace {

static_assert(kHostReadKeySize <= kKeyNameSize, "a host-read key's name fits");

const char* eventKeyName(int32_t index, char* out) {
  const EventDef& row = EventTable[index];
  return row.name ? eventName(row, out) : nullptr;
}

const char* hostReadKeyName(int32_t index, char* out) { return hostReadKey(index, out); }

const char* settingKeyName(int32_t index, char*) { return kSettingKeys[index].name; }

const char* buttonKeyName(int32_t index, char*) { return ButtonActionTable[index].name; }

const char* setsKeyName(int32_t, char*) { return kSetsKey; }

const char* variableKeyName(int32_t index, char*) {
  const char* name = tokenName(static_cast<uint32_t>(index));
  return name && *name ? name : nullptr;
}

/* The mouse keys that old files may still hold: MouseScale and Mouse1..Mouse63. */
const char* obsoleteKeyName(int32_t index, char* out) {
  if (index == 0) return "MouseScale";
  std::snprintf(out, kKeyNameSize, "Mouse%d", static_cast<int>(index));
  return out;
}

}  // namespace

/* ORDER KeyFamilyRow */
const KeyFamily kKeyFamilies[kKeyFamilyCount] = {
    {"axis", 0, kNamedEventCount, eventKeyName, nullptr, readAxisKey, ValueForm::Own, false, true},
    {"host-write", kNamedEventCount, kEventCount, eventKeyName, nullptr, readAxisKey,
     ValueForm::Own, true, true},
    {"host-read", 0, kHostReadSlots, hostReadKeyName, nullptr, readHostReadKey, ValueForm::Own,
     true, true},
    {"setting", 0, kSettingRows, settingKeyName, deleteObsoleteKeysBefore, readSettingKey,
     ValueForm::Setting, false, true},
    {"button", 0, kButtonActionCount, buttonKeyName, nullptr, readButtonKey,
     ValueForm::NumberPair, false, true},
    {"group words", 0, 1, setsKeyName, nullptr, readSetsKey, ValueForm::Own, false, true},
    {"variable", 1, kTokenCount, variableKeyName, nullptr, readVariableKey, ValueForm::Switch,
     false, true},
    {"obsolete", 0, kObsoleteKeys, obsoleteKeyName, nullptr, nullptr, ValueForm::Own, false,
     false},
};

}  // namespace tvx
