/*
** console.h: the little the demo needs from the terminal and the
** operating system: whether stdout is a terminal that can redraw, how many
** rows it has, and Ctrl-C as a request to stop rather than a kill.
*/
#pragma once
#include <cstddef>
#include <cstdio>

namespace tvxdemo {

/* A terminal that understands cursor movement (not TERM=dumb). */
bool canRedraw(std::FILE* out);
/* Rows of the terminal; 0 when unknown. */
size_t terminalRows(std::FILE* out);

/* From now on Ctrl-C (and a termination request) only sets a flag. */
void catchInterrupts();
bool interruptRequested();

}  // namespace tvxdemo
