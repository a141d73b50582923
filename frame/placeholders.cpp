/* Development scaffolding: weak stand-ins so that the tree links while the
** subsystems are being written.  Each real definition overrides its
** stand-in; this file is deleted once every subsystem is in. */
#include <cstdarg>
#include <cstring>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/cycle.h"
#include "frame/log.h"
#include "frame/module.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "output/hostread.h"
#include "output/send.h"
#include "platform/os.h"

// W puts the weak attribute on every definition below, so a non-weak definition of the same name
// elsewhere in the link is the one that gets used.
#define W __attribute__((weak))
namespace tvx {
/* platform */
W const OsMethods& osPlatform() { static OsMethods m{}; return m; }
// Calls go through osPlatform(), whose OsMethods is value-initialised once. osInstall ignores its
// argument, so os() keeps returning that same object.
W const OsMethods& os() { return osPlatform(); }
W void osInstall(const OsMethods*) {}
/* catalog */
W extern const char* const TokenNameTable[kTokenCount + 1] = {};
// Every token gets the same empty name, whatever its number.
W const char* tokenName(uint32_t) { return ""; }
W extern const ValueDef ValueDefTableOriginal[kValueDefCount + 1] = {};
W ValueDef ValueDefTable[kValueDefCount + 1] = {};
// Values are eight raw bytes. memcpy reads them without alignment or aliasing trouble. In host
// byte order on a little-endian machine, a stored 1.0 gives valueLow32 0 and valueHigh32
// 0x3FF00000.
W double valueDouble(const uint8_t v[8]) { double d; std::memcpy(&d, v, 8); return d; }
W void setValueDouble(uint8_t v[8], double d) { std::memcpy(v, &d, 8); }
W uint32_t valueLow32(const uint8_t v[8]) { uint32_t x; std::memcpy(&x, v, 4); return x; }
W uint32_t valueHigh32(const uint8_t v[8]) { uint32_t x; std::memcpy(&x, v + 4, 4); return x; }
W extern const EventDef EventTableOriginal[kEventCount + 1] = {};
W EventDef EventTable[kEventCount + 1] = {};
// A row with a null name gives an empty string. The buffer argument is never written.
W const char* eventName(const EventDef& row, char*) { return row.name ? row.name : ""; }
W extern const ButtonDef ButtonActionTableOriginal[kButtonActionCount + 1] = {};
W ButtonDef ButtonActionTable[kButtonActionCount + 1] = {};
W extern const GroupWord GroupTable[kGroupWordCount + 1] = {};
W extern const char* const VmcpNameTable[kVmcpNameCount] = {};
W const char* vmcpNameText(uint16_t) { return ""; }
W void catalogResetState() {}
/* host */
W ExSendEventFn ExSendEvent = nullptr;
W ExReadStateDataFn ExReadStateData = nullptr;
W ExWriteStateDataFn ExWriteStateData = nullptr;
W ExButtonCheckFn ExButtonCheck = nullptr;
W void bindHostFunctions() {}
W void setHostBlock(void*) {}
W void* hostBlock() { return nullptr; }
W uint8_t* hostPrimary() { return nullptr; }
W uint8_t* hostOffsets() { return nullptr; }
W uint16_t primaryWord(uint32_t) { return 0; }
W uint32_t primaryDword(uint32_t) { return 0; }
W uint8_t offsetByte(uint32_t) { return 0; }
// Returning 0 means the gate check in chainOnce never holds a cycle back.
W uint16_t offsetWord(uint32_t) { return 0; }
// Only the first byte is written, so the rest of the caller's 256-byte buffer keeps whatever it
// held.
W void copyAircraftTitle(char out[256]) { out[0] = 0; }
W void panelRegister(void*) {}
W void panelRefresh(void*) {}
W void hostResetState() {}
/* log */
W char LogLine[512];
W uint32_t TimeBase = 0;
W uint32_t TimeStamp = 0;
W bool logIsOpen() { return false; }
// A false result here is what makes createFiles in module.cpp set Cfg.log to 0.
W bool logCreate(const char*) { return false; }
W void logClose() {}
W void takeTimeStamp() {}
W void logWrite(const char*, ...) {}
W void logStamped(const char*, ...) {}
W void logAtStamp(const char*, ...) {}
W void logEcho(const char*, const char*) {}
W void logQp(int, const char*) {}
W void logSeparator() {}
W void logResetState() {}
/* module */
W int32_t FirstStart = 1;
// Initialising starts at -1, the same value initialise() gives Frame.initialising while it runs.
// chainOnce returns before any cycle while that field is nonzero.
W int32_t Initialising = -1;
W int32_t ResendAll = 1;
W int32_t FirstSetCounter = 0;
W int32_t VmcpMode = 0;
// The installed EPIC setting starts at -1, like EPIC below. initialise() installs when the two
// differ or on the first start.
W int32_t InstalledEpicSetting = -1;
W int32_t Stopped = 0;
W char CurrentAircraft[256];
W char LogPath[256];
W char ConfigPath[256];
W void initialise() {}
W void install() {}
W void startModule(void*) {}
W void chainModule() {}
W void stopModule() {}
W void buildPaths(const char*) {}
W void resetModuleState() {}
/* settings */
W int32_t EPIC = -1;
W int32_t AxisReads = -1;
W int32_t Log = 0;
W int32_t LogVMCP = 0;
W int32_t LogButtons = 0;
W int32_t PanelId = -1;
W int32_t MaxScanFrequency = -1;
W double LocInterceptZone[2] = {100.0, 250.0};
W double GsInterceptZone[2] = {12.0, 90.0};
W double NavInterceptRadial[2] = {4.5, 6.5};
W double NavInterceptCourse[2] = {4.5, 6.5};
W int32_t parseNumber(const char*, const char**) { return 0; }
// The output buffer is cleared to an empty string, so a caller that prints it without checking the
// result still sees a terminated string.
W uint32_t readKey(const char*, const char*, char* v) { v[0] = 0; return 0; }
W void resetSettings() {}
W void readConfiguration() {}
W void processSection(const char*, int) {}
W int findAircraftSection(const char*, char*) { return 0; }
W KeyObserver keyObserver = nullptr;
W void observeKey(const char*, const char*, const char*, int, const char*) {}
W void settingsResetState() {}
/* value definitions */
W uint32_t ActiveGroups = kActiveGroupsReset;
W int findValueDef(uint32_t, uint32_t) { return 0; }
W uint32_t parseGroupWord(const char**, int*) { return 0; }
W void readSets(const char*, int) {}
W void readVariableKeys(const char*) {}
W void resetValueDefConfig() {}
W void dependencyPass() {}
W void registrationPass() {}
W void valueDefsResetState() {}
/* assignments */
W HostReadSlot HostReadSlots[kHostReadSlots];
W int32_t ButtonsInUse = 0;
W int32_t AxesInUse = 0;
W int32_t HostReadsInUse = 0;
W int32_t SwitchActionsInUse = 0;
W uint32_t AxisEventsInUse = 0;
W uint8_t ButtonJoysticks[16];
W uint8_t AxisActionJoysticks[16];
W uint8_t AxisEventJoysticks[16];
W void readAxisKeys(const char*) {}
W void readHostReadKeys(const char*) {}
W void readButtonKeys(const char*) {}
W void resetAssignments() {}
W void assignResetState() {}
/* EPIC */
W int32_t DeviceHandles[kDeviceSlots] = {-1, -1, -1, -1, -1};
W uint8_t OutputBuffer[kOutputSize];
W uint32_t OutputFill = 0;
W int32_t EpicAxisTable[16][7];
W int32_t EpicAxisPrevious[16][7];
W bool epicLoaded() { return false; }
W int openEpic(int32_t) { return 0; }
W void closeEpic() {}
W void makeRoom(uint32_t) {}
// Resetting the fill count is all that empties the buffer. The bytes in OutputBuffer stay as they
// were.
W void flushOutput() { OutputFill = 0; }
W void readEpicEvents() {}
W void queueQp(int32_t) {}
W void queuePh(uint8_t, const uint8_t[4]) {}
W void decodeEpicEvent(const uint8_t[8]) {}
W void epicResetState() {}
/* output */
W double SharedValues[44];
W uint32_t SharedChangeBits[2];
// Each of the three entries starts at -1.
W int32_t RadioSignal[3] = {-1, -1, -1};
W int sendValue(int, int32_t) { return 0; }
W void packDms(double, uint8_t[4]) {}
W int32_t truncToInt32(double) { return 0; }
W void sendResetState() {}
// orig is written unconditionally, so the caller must pass a valid pointer.
W uint32_t ReadHostSlot(int, double* orig) { *orig = 0; return 0; }
W void SendPanelId(int32_t) {}
/* cycle */
W void RunCycle() {}
W void refreshVariable(int) {}
W void ComputeValue(int, int32_t) {}
W void cycleResetState() {}
/* joystick */
W uint32_t PrevButtons[16];
// A result of 0 is returned whatever the joysticks hold.
W int ScanButtons() { return 0; }
W void ReadAxisActions() {}
W void ReadAxisEvents() {}
W void WriteHostValue(const EventDef&, uint32_t) {}
W void joystickResetState() {}
}  // namespace tvx
