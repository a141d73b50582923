/*
** session.h: one run of the demo: the run folder, the card and the module
** loaded as the emulated host loads them.
**
** As for tarvex-host, the module reads its configuration and writes its
** log beside itself, so the session copies it into the run folder and
** writes TARVEX5.cfg there; the card's trace goes to epic-trace.txt in
** the same folder.
*/
#pragma once
#include <string>

#include "emu/host/loader.h"
#include "emu/host/scenario.h"

namespace tvxdemo {

struct Session {
  std::string folder;     /* absolute */
  std::string modulePath; /* the copy in the folder */
  std::string logPath;
  std::string cardFile;   /* "" when the scenario wants no card */
  tvxhost::RunSetup setup;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  /* Make the folder, place the module (moduleFile, or the one beside the
  ** program when empty) and write the configuration. */
  bool prepare(const std::string& dir, const std::string& moduleFile, const std::string& config,
               std::string& error);
  /* Load the card the scenario asks for, then the module. */
  bool load(const tvxhost::Scenario& scenario, std::string& error);

 private:
  tvxhost::Library card_ = nullptr;
  tvxhost::Library module_ = nullptr;
};

}  // namespace tvxdemo
