/*
** valuedefs.h: selection and scaling of the built-in value definitions.
*/
#pragma once
#include <cstdint>

namespace tvx {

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

}  // namespace tvx
