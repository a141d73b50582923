/*
** epic.cpp: the EPIC device link.
**
** The EPIC hardware is reached only through the vendor library, loaded at
** run time and called through six bound functions.  This file loads and
** binds that library, opens the devices the EPIC setting selects, owns the
** 32-byte output buffer through which every QP and PH message passes,
** hands that buffer to every open device, reads the events the devices
** report into the EPIC axis table, and closes everything at the end.
**
** All of it runs on the host's thread inside the module's entry points; the
** library is never called concurrently.  Nothing here allocates: the state
** is the handful of static variables below, and epicResetState() puts every
** one of them back to its load-time value.
*/
#include "epic/epic.h"

#include <cstring>

#include "base/log.h"
#include "base/runstate.h"
#include "catalog/loglevels.h"
#include "config/settings.h"
#include "platform/os.h"

namespace tvx {

int32_t DeviceHandles[kDeviceSlots] = {-1, -1, -1, -1, -1};
uint8_t OutputBuffer[kOutputSize];
uint32_t OutputFill = 0;
int32_t EpicAxisTable[16][7];
int32_t EpicAxisPrevious[16][7];

namespace {

/* The six exports, bound in this order.  ELF reserves "@" for symbol
** versions, so the POSIX library carries the plain names. */
enum EpicExport { kOpenDevice, kCloseDevice, kSendQp, kSendPh, kGetData, kGetEvent, kExportCount };

#ifdef _WIN32
const char* const kExportNames[kExportCount] = {
    "__OpenDevice@4", "__CloseDevice@4", "__SendQP@8",
    "__SendPH@24",    "__GetData@4",     "__GetEvent@8"};
#else
const char* const kExportNames[kExportCount] = {
    "OpenDevice", "CloseDevice", "SendQP", "SendPH", "GetData", "GetEvent"};
#endif

/* The error mode that keeps the system from showing a box while the
** library is searched for: no critical-error box, no open-file box. */
constexpr uint32_t kQuietErrorMode = 0x8001;

/* The fallback path buffer, a Windows MAX_PATH. */
constexpr uint32_t kLibraryPathSize = 260;

/* Record markers in OutputBuffer. */
constexpr uint8_t kQpMarker = 0x20;
constexpr uint8_t kPhMarker = 0x10;
constexpr uint32_t kQpSize = 2;
constexpr uint32_t kPhSize = 6;

/* Events read from one device per readEpicEvents call.  Far above what a
** card reports between two host cycles. */
constexpr uint32_t kEventsPerRead = 256;

/* Axis table fields. */
enum AxisField { kX, kY, kR, kZ, kU, kV, kPov };

OsLibrary EpicLibrary = nullptr;
void* EpicExports[kExportCount];

OpenDeviceFn openDeviceFn() { return reinterpret_cast<OpenDeviceFn>(EpicExports[kOpenDevice]); }
CloseDeviceFn closeDeviceFn() { return reinterpret_cast<CloseDeviceFn>(EpicExports[kCloseDevice]); }
SendQpFn sendQpFn() { return reinterpret_cast<SendQpFn>(EpicExports[kSendQp]); }
SendPhFn sendPhFn() { return reinterpret_cast<SendPhFn>(EpicExports[kSendPh]); }
GetDataFn getDataFn() { return reinterpret_cast<GetDataFn>(EpicExports[kGetData]); }
GetEventFn getEventFn() { return reinterpret_cast<GetEventFn>(EpicExports[kGetEvent]); }

bool isPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == TVX_PATH_SEPARATOR;
#endif
}

/* The library beside the configuration file: its folder (up to and with
** the last separator) and the library's name.  Returns 0 when there is no
** folder to add (the bare name was tried already) or when the result would
** not fit: a cut path could name another file. */
int buildLibraryFallback(const char* configPath, char out[kLibraryPathSize]) {
  uint32_t folder = 0;
  for (uint32_t i = 0; configPath[i]; i++) {
    if (isPathSeparator(configPath[i])) folder = i + 1;
  }
  uint32_t name = static_cast<uint32_t>(std::strlen(TVX_EPIC_LIBRARY));
  if (folder == 0 || folder + name + 1 > kLibraryPathSize) return 0;
  std::memcpy(out, configPath, folder);
  std::memcpy(out + folder, TVX_EPIC_LIBRARY, name + 1);
  return 1;
}

/* The system's search first, then the configuration folder, with the
** error boxes off for both attempts. */
OsLibrary loadLibrary() {
  uint32_t previousMode = os().setErrorMode(kQuietErrorMode);
  OsLibrary lib = os().libraryLoad(TVX_EPIC_LIBRARY);
  if (!lib) {
    char path[kLibraryPathSize];
    if (buildLibraryFallback(Frame.configPath, path)) lib = os().libraryLoad(path);
  }
  os().setErrorMode(previousMode);
  return lib;
}

/* Bind all six exports; 1 when every one is there. */
int bindExports(OsLibrary lib) {
  int complete = 1;
  for (int i = 0; i < kExportCount; i++) {
    EpicExports[i] = os().librarySymbol(lib, kExportNames[i]);
    if (!EpicExports[i]) complete = 0;
  }
  return complete;
}

/* Forget the library and its functions, so that nothing is called through
** a pointer into an unloaded library. */
void unloadLibrary() {
  if (EpicLibrary) os().libraryFree(EpicLibrary);
  EpicLibrary = nullptr;
  for (int i = 0; i < kExportCount; i++) EpicExports[i] = nullptr;
}

/* Open the selected device numbers; 1 when at least one opened.  Device
** number 0 has a slot but is never tried. */
int openDevices(int32_t selection) {
  int opened = 0;
  for (int32_t number = 1; number < kDeviceSlots; number++) {
    if (selection >= 0 && selection != number) continue;
    int32_t handle = openDeviceFn()(number);
    DeviceHandles[number] = handle;
    if (handle < 0) continue;
    opened = 1;
    logWrite("EPIC device %s%c Opened\r\n", "USB", static_cast<char>('0' + number - 1));
  }
  return opened;
}

void sendQpRecord(int32_t handle, const uint8_t* record) {
  int32_t qp = ((record[0] & 3) << 8) | record[1];
  sendQpFn()(handle, qp);
  if (logsEpicCalls(Log)) logStamped("SendQP(%d, %d)\r\n", static_cast<int>(handle), static_cast<int>(qp));
}

void sendPhRecord(int32_t handle, const uint8_t* record) {
  sendPhFn()(handle, record[1], record[2], record[3], record[4], record[5]);
  if (logsEpicCalls(Log)) {
    logStamped("SendPH(%d, %d, 0x%02X, 0x%02X, 0x%02X, 0x%02X)\r\n", static_cast<int>(handle),
               static_cast<int>(record[1]), static_cast<unsigned>(record[2]),
               static_cast<unsigned>(record[3]), static_cast<unsigned>(record[4]),
               static_cast<unsigned>(record[5]));
  }
}

/* Hand the queued records to one device, in the order queued.  A record
** that does not lie wholly inside the queued bytes ends the walk like an
** unknown marker: its tail would be stale bytes, or lie past the buffer. */
void sendBufferTo(int32_t handle) {
  uint32_t end = OutputFill < kOutputSize ? OutputFill : kOutputSize;
  uint32_t pos = 0;
  while (pos < end) {
    const uint8_t* record = OutputBuffer + pos;
    if ((record[0] & 0xF0) == kQpMarker && pos + kQpSize <= end) {
      sendQpRecord(handle, record);
      pos += kQpSize;
    } else if (record[0] == kPhMarker && pos + kPhSize <= end) {
      sendPhRecord(handle, record);
      pos += kPhSize;
    } else {
      return;
    }
  }
}

/* Whether n more bytes fit behind the queued ones. */
bool outputFits(uint32_t n) { return OutputFill <= kOutputSize && n <= kOutputSize - OutputFill; }

/* One row of the event decoding: a range of codes, the joystick and field
** they write and how the value is formed from the event's data word. */
enum EventRule { kAxisXyrz, kAxisUv, kPovHundredths, kPovPlain, kPovBcd };
struct EventRange {
  uint16_t first, last;
  EventRule rule;
};
const EventRange kEventRanges[] = {
    {0x100, 0x12F, kAxisXyrz},
    {0x130, 0x14F, kAxisUv},
    {0x300, 0x30F, kPovHundredths},
    {0x330, 0x33F, kPovPlain},
    {0x350, 0x35F, kPovBcd},
};

/* The last four decimal digits of v, one digit per nibble. */
int32_t packBcd4(uint32_t v) {
  v %= 10000;
  return static_cast<int32_t>(((v / 1000) << 12) | (((v / 100) % 10) << 8) |
                              (((v / 10) % 10) << 4) | (v % 10));
}

void applyEventRule(EventRule rule, uint32_t code, uint32_t data) {
  switch (rule) {
    case kAxisXyrz:
      EpicAxisTable[4 + ((code - 0x100) >> 2)][code & 3] = static_cast<int32_t>(data);
      break;
    case kAxisUv:
      EpicAxisTable[(code >> 1) & 7][(code & 1) ? kV : kU] = static_cast<int32_t>(data);
      break;
    case kPovHundredths:
      EpicAxisTable[code & 15][kPov] = static_cast<int32_t>(data * 100);
      break;
    case kPovPlain:
      EpicAxisTable[code & 15][kPov] = static_cast<int32_t>(data);
      break;
    case kPovBcd:
      EpicAxisTable[code & 15][kPov] = packBcd4(data);
      break;
  }
}

void logEvent(int slot, const uint8_t event[8]) {
  logAtStamp("Epic%d Event Read: Cmd=%02X, Data={%02X %02X %02X %02X %02X %02X}\r\n", slot,
             static_cast<unsigned>(event[1]), static_cast<unsigned>(event[2]),
             static_cast<unsigned>(event[3]), static_cast<unsigned>(event[4]),
             static_cast<unsigned>(event[5]), static_cast<unsigned>(event[6]),
             static_cast<unsigned>(event[7]));
}

/* Read the waiting events of one device, at most kEventsPerRead of them:
** a library that never reports "no event" must not hold the host's thread
** for good.  A longer backlog is simply read on by the next calls. */
void readDeviceEvents(int slot) {
  uint8_t event[8];
  for (uint32_t n = 0; n < kEventsPerRead; n++) {
    std::memset(event, 0, sizeof event);
    if (getEventFn()(DeviceHandles[slot], event) != 0) return;
    if (logsEpicCalls(Log)) logEvent(slot, event);
    decodeEpicEvent(event);
  }
}

}  // namespace

bool epicLoaded() { return EpicLibrary != nullptr; }

int openEpic(int32_t selection) {
  EpicLibrary = loadLibrary();
  if (!EpicLibrary) return 0;
  logWrite("EPICIO.DLL found: linking to it now ...\r\n");
  if (!bindExports(EpicLibrary)) {
    logWrite("...  but EPICIO not complete with required exports!\r\n");
    unloadLibrary();
    return 0;
  }
  if (openDevices(selection)) return 1;
  logWrite("...  but no devices found!\r\n");
  unloadLibrary();
  return 0;
}

void closeEpic() {
  os().sleep(250);
  for (int slot = 0; slot < kDeviceSlots; slot++) {
    int32_t handle = DeviceHandles[slot];
    if (handle < 0) continue;
    /* Let the card drain what it still holds before the handle goes. */
    for (int i = 0; i < 50; i++) {
      if (getDataFn()) getDataFn()(handle);
      os().sleep(1);
    }
    if (closeDeviceFn()) closeDeviceFn()(handle);
    DeviceHandles[slot] = -1;
  }
  unloadLibrary();
}

void flushOutput() {
  /* An open slot implies a complete binding; checking the pointers as well
  ** keeps a stale slot from ever reaching a null one. */
  if (sendQpFn() && sendPhFn()) {
    for (int slot = 0; slot < kDeviceSlots; slot++) {
      if (DeviceHandles[slot] >= 0) sendBufferTo(DeviceHandles[slot]);
    }
  }
  OutputFill = 0;
}

void makeRoom(uint32_t n) {
  uint32_t start = os().tickCount();
  if (outputFits(n)) return;
  /* A flush always empties the buffer, so one is enough; only a flush that
  ** blocked too long is reported. */
  flushOutput();
  if (os().tickCount() - start <= kOutputTimeoutMs) return;
  if (Log || LogVMCP) {
    logStamped("EPIC output timed out after %u ms: %u bytes discarded\r\n",
               static_cast<unsigned>(kOutputTimeoutMs), static_cast<unsigned>(OutputFill));
  }
  OutputFill = 0;
}

void queueQp(int32_t qp) {
  makeRoom(kQpSize);
  if (!outputFits(kQpSize)) return;
  OutputBuffer[OutputFill] = static_cast<uint8_t>(kQpMarker | ((qp >> 8) & 3));
  OutputBuffer[OutputFill + 1] = static_cast<uint8_t>(qp & 0xFF);
  OutputFill += kQpSize;
}

void queuePh(uint8_t ph, const uint8_t data[4]) {
  makeRoom(kPhSize);
  if (!outputFits(kPhSize)) return;
  OutputBuffer[OutputFill] = kPhMarker;
  OutputBuffer[OutputFill + 1] = ph;
  std::memcpy(OutputBuffer + OutputFill + 2, data, 4);
  OutputFill += kPhSize;
}

void decodeEpicEvent(const uint8_t event[8]) {
  uint8_t command = event[1];
  if (command < 0xA0 || command > 0xA3) return;
  uint32_t code = (static_cast<uint32_t>(command & 3) << 8) | event[2];
  uint32_t data = event[3] | (static_cast<uint32_t>(event[4]) << 8);
  for (const EventRange& range : kEventRanges) {
    if (code >= range.first && code <= range.last) {
      applyEventRule(range.rule, code, data);
      return;
    }
  }
}

void readEpicEvents() {
  std::memcpy(EpicAxisPrevious, EpicAxisTable, sizeof EpicAxisTable);
  if (logsEpicCalls(Log)) takeTimeStamp();
  if (!getEventFn()) return;
  for (int slot = 0; slot < kDeviceSlots; slot++) {
    if (DeviceHandles[slot] >= 0) readDeviceEvents(slot);
  }
}

void epicResetState() {
  for (int slot = 0; slot < kDeviceSlots; slot++) DeviceHandles[slot] = -1;
  std::memset(OutputBuffer, 0, sizeof OutputBuffer);
  OutputFill = 0;
  std::memset(EpicAxisTable, 0, sizeof EpicAxisTable);
  std::memset(EpicAxisPrevious, 0, sizeof EpicAxisPrevious);
  EpicLibrary = nullptr;
  for (int i = 0; i < kExportCount; i++) EpicExports[i] = nullptr;
}

}  // namespace tvx
