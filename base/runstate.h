/*
** runstate.h: what the frame owns and the layers below it read.
**
** The lifecycle (frame/module.cpp) and the cycle (frame/cycle.cpp) write
** these; the configuration reads the paths and the aircraft and sets the
** VMCP mode from its key, the sender and the joystick read the mode and
** whether everything goes out again.  They live here, below every layer
** that reads them, so that no layer needs to include the frame.
*/
#pragma once
#include <cstdint>

namespace tvx {

struct RunState {
  int32_t firstStart = 1;            /* no initialisation has run yet */
  int32_t initialising = -1;         /* an initialisation is under way (or none has ended) */
  int32_t resendAll = 1;             /* the next value pass reads and sends every row */
  int32_t firstSetCounter = 0;       /* cycles since a full resend, 0 = not counting */
  int32_t vmcpMode = 0;              /* 0 off, 1 configured and off, -1 on */
  int32_t installedEpicSetting = -1; /* the EPIC setting the devices were opened with */
  char aircraft[256] = {};           /* the title the configuration was read for */
  char logPath[256] = {};
  char configPath[256] = {};
};

extern RunState Frame;

/* VMCP mode on: the panel's host words give the values that have one. */
inline bool vmcpOn() { return Frame.vmcpMode < 0; }

inline void runStateReset() { Frame = RunState{}; }

}  // namespace tvx
