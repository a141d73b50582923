/*
** report.h: what the host prints after a run.
**
** The report tells what the module did to the simulated world: the calls
** it received, the simulator events and host writes it made, the bytes it
** changed in the primary data area, and what the emulated EPIC card now
** shows.  It is plain text of at most 80 columns.
*/
#pragma once
#include <cstdio>
#include <string>

#include "emu/host/scenario.h"

namespace tvxhost {

struct ReportInput {
  const Scenario* scenario = nullptr;
  const RunResult* result = nullptr;
  const RunSetup* setup = nullptr;
  std::string folder;
  std::string modulePath;
  std::string logPath;
  std::string cardFile;    /* the card library loaded; "" for none */
};

void printReport(std::FILE* out, const ReportInput& in);

}  // namespace tvxhost
