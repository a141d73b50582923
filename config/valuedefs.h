/*
** valuedefs.h: selection and scaling of the built-in value definitions,
** and the simulator's variable blocks they are registered with.
*/
#pragma once
#include <cstdint>

#include "catalog/catalog.h"

namespace tvx {

/* What the configuration chose for a ValueDefTable row, by the same row
** number.  At load and after a reset each row holds its built-in groups and
** no scale. */
struct ValueChoice {
  uint32_t groups;       /* built-in groups and the state bits the keys set */
  int32_t scaleRange;    /* steps of a range scale; 0: a factor scale or none */
  int32_t scaleMul;      /* the factor, or the low bound of the range */
  int32_t scaleDiv;      /* the divisor, or the high bound of the range */
};
struct ValueChoices {
  ValueChoice row[kValueDefCount + 1];
};
extern ValueChoices Choices;

/* One variable block per row, with the row's token id; the registration
** (registrationPass) hands the simulator their addresses, which must not
** move, and the reads fill their values. */
struct VariableBlocks {
  VarBlock row[kValueDefCount + 1];
};
extern VariableBlocks Vars;

inline ValueChoice& choiceOf(const ValueDef& r) { return Choices.row[valueDefRow(r)]; }
inline VarBlock& varOf(const ValueDef& r) { return Vars.row[valueDefRow(r)]; }

/* The key of the group words. */
inline constexpr char kSetsKey[] = "Sets";

inline constexpr uint32_t kActiveGroupsReset = 0xA0000001u;

/* Group words that name engines set one of these bits; each such word
** first clears every engine bit, so the last engine word wins. */
inline constexpr uint32_t kEngineWordBits = 0x00001000u | 0x00010000u;
inline constexpr uint32_t kEngineBits = 0x00FFF000u;

/* Mark the first record for a token; returns its index + 1, or 0.
** mode: 0 switch off, 0x80000000 own key, 0x20000000 dependency,
** -1 (0xFFFFFFFF) the internal record as dependency. */
int findValueDef(uint32_t mode, uint32_t tokenId);

/* Parse one group word at *cursor, advance it, echo the word when the log
** is open.  Returns its mask (0 for an unknown word); *ends is set for
** NONE and ALL. */
uint32_t parseGroupWord(const char** cursor, int* ends);

/* The handlers of the Sets key and of the simulator-variable keys (key
** families, keyfamilies.h): a variable key's index is its token id. */
void readSetsKey(const char* section, int32_t index, const char* name, const char* value, int first);
void readVariableKey(const char* section, int32_t tokenId, const char* name, const char* value,
                     int first);

/* Initialisation steps. */
void resetValueDefConfig();     /* clear state bits and scales */
void dependencyPass();
void registrationPass();

/* Choices and Vars as at load, made from the rows of Defs: the module's
** reset calls it with the built-in rows in place, a test after installing
** rows of its own. */
void valueDefsResetState();

}  // namespace tvx
