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

/* The Sets key and the simulator-variable keys of one section. */
void readSets(const char* section, int first);
void readVariableKeys(const char* section);

/* Initialisation steps. */
void resetValueDefConfig();     /* clear state bits and scales */
void dependencyPass();
void registrationPass();

}  // namespace tvx
