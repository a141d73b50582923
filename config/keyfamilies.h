/*
** keyfamilies.h: the families of configuration keys, one row each, in the
** order a section is processed.
**
** A family is a set of keys named after a built-in table, a numbered slot
** or one fixed word, read by one handler.  The reader walks these rows for
** every section it processes, the name learner (answers.h) learns every
** name they list, and the configuration check recognises, judges and
** suggests key names from them; so a new family is one row here and its
** handler.  The scalar settings are one family: their own table
** (settingkeys.h) says how each of them reads.
**
** Every family lives in every processed section; where being first
** matters (Sets), the handler is told.
*/
#pragma once
#include <cstdint>

#include "config/settingkeys.h"

namespace tvx {

/* Room for the name of a key a family spells out (a numbered key). */
inline constexpr int kKeyNameSize = 24;

/* The obsolete keys: MouseScale and Mouse1..Mouse63. */
inline constexpr int kObsoleteKeys = 64;

/* What a key's value holds, for the configuration check: where it is read
** as numbers, text the module passes over or a number beyond 32 bits is
** worth telling. */
enum class ValueForm : uint8_t {
  Own,          /* words or a syntax of its own */
  Number,       /* one number, its size counts */
  Switch,       /* one number: only zero or not counts */
  NumberPair,   /* "first,second" */
  Setting,      /* as the key's row of kSettingKeys says */
};

struct KeyFamily {
  const char* what;             /* what a key of it is called: "host-read" */
  int32_t first;                /* its keys' indices: table rows, slots or token ids */
  int32_t end;
  /* The name of key index (out holds kKeyNameSize bytes when it must be
  ** spelled out), or nullptr when there is no key at that index. */
  const char* (*keyName)(int32_t index, char* out);
  /* What the key's place in the order brings before it is read, or nullptr. */
  void (*before)(const char* section, int32_t index);
  /* Reads a key the section holds, value not empty; nullptr for keys
  ** that are never read.  first: this is the first section processed. */
  void (*read)(const char* section, int32_t index, const char* name, const char* value, int first);
  ValueForm form;               /* for the check */
  bool numbered;                /* its names differ by a number: an unknown name of its
                                   prefix is told their range */
  bool suggested;               /* offered as the nearest name of a mistyped key */
};

/* The rows of kKeyFamilies.  ORDER: the rows of kKeyFamilies. */
enum KeyFamilyRow : uint8_t {
  kFamilyEvent,        /* an axis tied to a simulator event: "Y1" */
  kFamilyHostWrite,    /* an axis written to a host offset: KOVREL_WRITE_n */
  kFamilyHostRead,     /* a host offset sent to a PH number: KOVREL_READ_n */
  kFamilySetting,      /* the scalar settings */
  kFamilyButton,       /* a button or axis tied to a built-in action */
  kFamilySets,         /* the group words */
  kFamilyVariable,     /* a value definition switched by its variable's name */
  kFamilyObsolete,     /* the Mouse keys, deleted from the file before PanelId */
  kKeyFamilyCount
};

extern const KeyFamily kKeyFamilies[kKeyFamilyCount];

/* Calls visit(index, name) for every key of the family, in order. */
template <typename Visit>
void forEachKey(const KeyFamily& family, Visit visit) {
  char out[kKeyNameSize];
  for (int32_t i = family.first; i < family.end; i++) {
    const char* name = family.keyName(i, out);
    if (name) visit(i, name);
  }
}

/* The form of one key's value: a setting's depends on its kind. */
constexpr ValueForm valueForm(const KeyFamily& family, int32_t index) {
  if (family.form != ValueForm::Setting) return family.form;
  const SettingKey& k = kSettingKeys[index];
  if (k.kind == SettingKind::Zone) return ValueForm::NumberPair;
  if (k.kind == SettingKind::Flag) return ValueForm::Switch;
  return settingTakesNumber(k) ? ValueForm::Number : ValueForm::Own;
}

}  // namespace tvx
