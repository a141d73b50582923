/*
** console.h: what tarvex-card needs from the terminal and the system
** beyond the module's own platform layer: Ctrl-C as a request to stop, a
** terminal that can redraw in place, and the program's own file name.
*/
#pragma once
#include <cstdio>
#include <string>

namespace tvxcard {

/* From now on Ctrl-C (and a termination request) only sets a flag. */
void catchInterrupts();
bool interruptRequested();

/* out is a terminal that understands cursor movement (on Windows, a
** console that accepts them once asked to). */
bool canRedraw(std::FILE* out);

}  // namespace tvxcard
