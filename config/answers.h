/*
** answers.h: the keys of one section, read at once and answered from memory.
**
** Processing a section asks for some 1,300 keys.  Asked of the platform one
** at a time, each question would read the file again (and on Windows go
** through the system's profile code again), which froze the simulator for
** tens of milliseconds at every aircraft change, and for seconds with a big
** file.  Instead the names the module can ask for are learned once, the
** platform reads a section in one go and hands over the keys of those
** names, and the readers' questions are answered here.
**
** The tables are fixed: memory does not grow with the file.  Where an
** answer could not be kept (the platform declined the section, or could
** not tell a value), the question goes to the platform key by key:
** slower, never different.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* Learning the names: between answersLearnBegin and answersLearnEnd every
** name given to answersLearnName becomes a name that can be answered. */
void answersLearnBegin();
void answersLearnName(const char* key);
void answersLearnEnd();
bool answersKnowNames();            /* learned since the last reset */

/* Read section from the file at path in one go.  Returns 1 when every
** answer is at hand, 0 when some questions must go to the platform (see
** answersComplete). */
int answersRead(const char* section, const char* path);

/* Forget the section read (its answers would be stale after a change to
** the file that this module did not make itself). */
void answersForget();

/* The answer for key in section when it is at hand: 1 and the value
** (valueSize bytes, NUL-terminated) with its length in *length.  0 when
** the question must go to the platform. */
int answersLookup(const char* section, const char* key, char* value, uint32_t valueSize,
                  uint32_t* length);

/* Is key in the section read, or in a later section of its name?  -1 when
** that is not known (ask the platform). */
int answersHasKey(const char* section, const char* key);

/* Were all answers of the last section read kept (nothing left to ask the
** platform)? */
bool answersComplete();

void answersResetState();

}  // namespace tvx
