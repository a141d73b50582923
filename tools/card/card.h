/*
** card.h: tarvex-card, the bring-up tool for EPIC cards and joysticks.
**
**   tarvex-card [options] [list | watch | ph N|all [VALUE] | qp N on|off | walk FIRST LAST]
**
** It loads the EPIC vendor library as the module does, opens the devices
** that answer, and shows what the card and the joysticks report in the
** terms of the configuration file: the button number to write, the axis
** letter and joystick.  It sends test patterns to the displays and lamps.
*/
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace tvxcard {

enum ExitStatus {
  kExitOk = 0,        /* done, or ended with Ctrl-C */
  kExitNoCard = 1,    /* no library, an incomplete one, or no device opened */
  kExitUsage = 2,     /* bad command line or a number out of range */
};

/* The whole command: arguments without the program name. */
int cardMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace tvxcard
