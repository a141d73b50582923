/*
** runstate.cpp: the frame's run state, at its load-time values.
*/
#include "base/runstate.h"

namespace tvx {

constinit RunState Frame;

}  // namespace tvx
