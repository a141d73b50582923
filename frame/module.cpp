/*
** module.cpp: the module's lifecycle: start, re-initialisation on an
** aircraft change, the cycle gates and stop.
**
** The host calls three entry points (exports.cpp) on its own thread, one at
** a time.  TarvexStart binds the host functions and runs the
** initialisation; TarvexChainYY re-runs it when the aircraft title changed
** and then runs one cycle unless the host's gate word holds it back;
** TarvexStop tells the card, closes the log and the EPIC devices.
**
** The initialisation reads the whole configuration into a freshly reset
** state every time.  The first one also builds the file paths and creates
** the log; the EPIC devices are opened at the first one and re-opened only
** when the EPIC setting changed.
**
** Stop closes the log for good and the EPIC devices, but the host may go on
** calling: its cycles still run (with a full resend first, which stop
** asks for), and a further start re-reads the configuration, neither of
** them with a log to write to or a card unless the EPIC setting changed.
*/
#include "frame/module.h"

#include <cstring>

#include "base/log.h"
#include "catalog/catalog.h"
#include "catalog/milestones.h"
#include "config/assign.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/cycle.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "output/live.h"
#include "output/send.h"
#include "platform/os.h"

namespace tvx {

void buildPaths(const char* moduleFileName) {
  Frame.logPath[0] = 0;
  Frame.configPath[0] = 0;
  size_t length = strlen(moduleFileName);
  const char* dot = strrchr(moduleFileName, '.');
  if (dot) length = static_cast<size_t>(dot - moduleFileName);
  /* A cut path could name another file: build none rather than that. */
  if (length + sizeof(".log") > sizeof(Frame.logPath)) return;
  memcpy(Frame.logPath, moduleFileName, length);
  memcpy(Frame.logPath + length, ".log", sizeof(".log"));
  memcpy(Frame.configPath, moduleFileName, length);
  memcpy(Frame.configPath + length, ".cfg", sizeof(".cfg"));
}

void install() {
  if (epicLoaded()) closeEpic();
  if (openEpic(Cfg.epic, Frame.configPath)) {
    sendMilestone(kQpInstallDone);
  } else {
    logWrite("Cannot operate: no EPIC found!\r\n");
  }
}

/* The one-time steps of the first initialisation: paths and the log.  The
** platform gives the module's name as a full path; should it ever not, no
** file is named, as a relative one would name another file once the host
** changes its folder (and, on Windows, one in the Windows folder). */
static void createFiles() {
  char name[256];
  if (os().moduleFileName(name, sizeof name) && isFullPath(name)) buildPaths(name);
  if (!logCreate(Frame.logPath)) Cfg.log = 0;
}

void initialise() {
  Frame.initialising = -1;
  Frame.resendAll = 1;
  Frame.firstSetCounter = 0;
  if (Frame.firstStart) createFiles();

  resetValueDefConfig();
  resetSettings();
  resetAssignments();

  copyAircraftTitle(Frame.aircraft);
  logWrite(kAircraftLogLine, Frame.aircraft);
  liveConfigBegin(Frame.configPath);
  readConfiguration();

  if (Frame.firstStart || Cfg.epic != Frame.installedEpicSetting) {
    install();
    Frame.firstStart = 0;
    Frame.installedEpicSetting = Cfg.epic;
  }
  dependencyPass();
  registrationPass();
  buildCyclePlan();   /* nothing changes the configuration until the next initialisation */
  liveDescribe();

  logSeparator();
  sendMilestone(kQpInitDone);
  Frame.initialising = 0;
  Frame.firstStart = 0;
}

/* Start and every cycle give the card a budget of time (epic.h): a slow
** card must not hold the host.  Stop gives none: its milestone must reach
** the card before the devices close, and nothing comes after it. */
void startModule(void* block) {
  bindHostFunctions();
  setHostBlock(block);
  openCardBudget();
  liveOpen();
  initialise();
  liveStarted();
  closeCardBudget();
}

static void chainOnce() {
  char title[256];
  copyAircraftTitle(title);
  /* A change of letter case only is the same aircraft. */
  if (!equalsNoCase(title, Frame.aircraft)) initialise();
  if (Frame.initialising) return;
  if (offsetWord(kOffsetCycleGate)) return;
  RunCycle();
}

void chainModule() {
  openCardBudget();
  chainOnce();
  closeCardBudget();
}

void stopModule() {
  sendMilestone(kQpKillDone);
  Frame.firstSetCounter = 0;
  Frame.resendAll = 1;
  logClose();
  closeEpic();
  liveClose();
}

/* Each owner puts its own state back to its load-time values: most of
** them assign their struct its defaults (base/runstate.h, config/settings.h,
** config/assign.h, epic/epic.h, output/send.h, joystick/joystick.h). */
void resetModuleState() {
  osResetState();
  catalogResetState();
  hostResetState();
  logResetState();
  settingsResetState();
  assignResetState();
  epicResetState();
  sendResetState();
  cycleResetState();
  liveResetState();
  joystickResetState();
  runStateReset();
}

}  // namespace tvx
