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
** A card whose send calls block must not hold the host: each call of the
** host gives the card a budget of time (openCardBudget), and once its sends
** have used it up the rest waits for the next call.  What was queued but
** not sent is taken back and handed to its writers by origin; what could
** not be queued any more is refused at once.  Nothing is dropped: the
** writers queue it again, newly read, in a later call.
**
** All of it runs on the host's thread inside the module's entry points; the
** library is never called concurrently.  Nothing here allocates: the state
** is two structs, the link (library and exports) and Epic (devices, output
** buffer, axis table), and epicResetState() gives both their defaults.
*/
#include "epic/epic.h"

#include <cstring>

#include "base/log.h"
#include "base/runstate.h"
#include "catalog/loglevels.h"
#include "config/settings.h"
#include "platform/os.h"

namespace tvx {

constinit EpicState Epic;

/* ELF reserves "@" for symbol versions, so the POSIX library carries the
** plain names. */
#ifdef _WIN32
const char* const EpicExportNames[kEpicExportCount] = {
    "__OpenDevice@4", "__CloseDevice@4", "__SendQP@8",
    "__SendPH@24",    "__GetData@4",     "__GetEvent@8"};
#else
const char* const EpicExportNames[kEpicExportCount] = {
    "OpenDevice", "CloseDevice", "SendQP", "SendPH", "GetData", "GetEvent"};
#endif

namespace {

/* Indexes into EpicExportNames. */
enum EpicExport { kOpenDevice, kCloseDevice, kSendQp, kSendPh, kGetData, kGetEvent, kExportCount };
static_assert(kExportCount == kEpicExportCount, "six exports");

/* The error mode that keeps the system from showing a box while the
** library is searched for: no critical-error box, no open-file box. */
constexpr uint32_t kQuietErrorMode = 0x8001;

/* The fallback path buffer, a Windows MAX_PATH. */
constexpr uint32_t kLibraryPathSize = 260;

/* Record markers in the output buffer. */
constexpr uint8_t kQpMarker = 0x20;
constexpr uint8_t kPhMarker = 0x10;

/* Events read from one device per readEpicEvents call.  Far above what a
** card reports between two host cycles. */
constexpr uint32_t kEventsPerRead = 256;

/* Axis table fields. */
enum AxisField { kX, kY, kR, kZ, kU, kV, kPov };
static_assert(kPov == kPovSlot && kPov + 1 == kAxisSlots, "the card's axis fields are the axis slots");

/* The vendor library and its bound exports. */
struct EpicLink {
  OsLibrary library = nullptr;
  void* exports[kExportCount] = {};
};
constinit EpicLink Link;

OpenDeviceFn openDeviceFn() { return reinterpret_cast<OpenDeviceFn>(Link.exports[kOpenDevice]); }
CloseDeviceFn closeDeviceFn() { return reinterpret_cast<CloseDeviceFn>(Link.exports[kCloseDevice]); }
SendQpFn sendQpFn() { return reinterpret_cast<SendQpFn>(Link.exports[kSendQp]); }
SendPhFn sendPhFn() { return reinterpret_cast<SendPhFn>(Link.exports[kSendPh]); }
GetDataFn getDataFn() { return reinterpret_cast<GetDataFn>(Link.exports[kGetData]); }
GetEventFn getEventFn() { return reinterpret_cast<GetEventFn>(Link.exports[kGetEvent]); }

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

/* Forget the library and its functions, so that nothing is called through
** a pointer into an unloaded library. */
void unloadLibrary() {
  if (Link.library) os().libraryFree(Link.library);
  Link.library = nullptr;
  for (int i = 0; i < kExportCount; i++) Link.exports[i] = nullptr;
}

/* Open the selected device numbers; 1 when at least one opened.  Device
** number 0 has a slot but is never tried. */
int openDevices(int32_t selection) {
  int opened = 0;
  for (int32_t number = 1; number < kDeviceSlots; number++) {
    if (selection >= 0 && selection != number) continue;
    int32_t handle = openDeviceFn()(number);
    Epic.deviceHandles[number] = handle;
    if (handle < 0) continue;
    opened = 1;
    logWrite("EPIC device %s%c Opened\r\n", "USB", static_cast<char>('0' + number - 1));
  }
  return opened;
}

/* ---- the card's time ------------------------------------------------------
** Only the vendor calls themselves are charged, from just before to just
** after each: the module's own work between them (the log lines of Log 2
** among it) is not the card's, and on a slow machine or an emulated one it
** must not make a fast card look slow. */
CardBudget& Budget() { return Epic.budget; }

bool budgetSpent() { return Budget().limited && Budget().spentMs >= kCardBudgetMs; }

uint32_t callStarts() { return Budget().limited ? os().tickCount() : 0; }

/* The tick count wraps, so only the unsigned difference counts. */
void chargeCallFrom(uint32_t start) {
  if (!Budget().limited) return;
  uint32_t spent = os().tickCount() - start;
  Budget().spentMs = spent > UINT32_MAX - Budget().spentMs ? UINT32_MAX : Budget().spentMs + spent;
}

void sendQpRecord(int32_t handle, const uint8_t* record) {
  int32_t qp = ((record[0] & 3) << 8) | record[1];
  uint32_t start = callStarts();
  sendQpFn()(handle, qp);
  chargeCallFrom(start);
  if (logsEpicCalls(Cfg.log)) logStamped("SendQP(%d, %d)\r\n", static_cast<int>(handle), static_cast<int>(qp));
}

void sendPhRecord(int32_t handle, const uint8_t* record) {
  uint32_t start = callStarts();
  sendPhFn()(handle, record[1], record[2], record[3], record[4], record[5]);
  chargeCallFrom(start);
  if (logsEpicCalls(Cfg.log)) {
    logStamped("SendPH(%d, %d, 0x%02X, 0x%02X, 0x%02X, 0x%02X)\r\n", static_cast<int>(handle),
               static_cast<int>(record[1]), static_cast<unsigned>(record[2]),
               static_cast<unsigned>(record[3]), static_cast<unsigned>(record[4]),
               static_cast<unsigned>(record[5]));
  }
}

/* The devices' walks over the buffer. */
struct Walk {
  bool firstGoes;    /* the call's first record goes whatever the budget */
  uint32_t cutAt;    /* first record some device had no time for */
};

/* Hand the queued records to one device, in the order queued, while the
** card has time.  A record that does not lie wholly inside the queued bytes
** ends the walk like an unknown marker: its tail would be stale bytes, or
** lie past the buffer. */
void sendBufferTo(int32_t handle, Walk* walk) {
  uint32_t end = Epic.outputFill < kOutputSize ? Epic.outputFill : kOutputSize;
  uint32_t pos = 0;
  while (pos < end) {
    if (!(walk->firstGoes && pos == 0) && budgetSpent()) {
      if (pos < walk->cutAt) walk->cutAt = pos;
      return;
    }
    const uint8_t* record = Epic.output + pos;
    if ((record[0] & 0xF0) == kQpMarker && pos + kQpSize <= end) {
      sendQpRecord(handle, record);
      pos += kQpSize;
    } else if (record[0] == kPhMarker && pos + kPhSize <= end) {
      sendPhRecord(handle, record);
      pos += kPhSize;
    } else {
      return;
    }
    Budget().sentAny = true;
  }
}

/* The records from byte cutAt on go back to their writers: their origins
** are kept for the caller of the call to queue them again. */
void takeBack(uint32_t cutAt) {
  uint32_t pos = 0, k = 0;
  while (pos < cutAt && k < Epic.records) {
    pos += (Epic.output[pos] & 0xF0) == kQpMarker ? kQpSize : kPhSize;
    k++;
  }
  for (; k < Epic.records; k++) {
    if (Budget().waiting < kOutputRecords) Budget().putOff[Budget().waiting++] = Epic.origins[k];
    Budget().takenBack++;
    if (Epic.named & (1u << k)) Budget().namedBack++;
  }
}

/* Whether n more bytes fit behind the queued ones. */
bool outputFits(uint32_t n) {
  return Epic.outputFill <= kOutputSize && n <= kOutputSize - Epic.outputFill;
}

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
      Epic.axes[4 + ((code - 0x100) >> 2)][code & 3] = static_cast<int32_t>(data);
      break;
    case kAxisUv:
      Epic.axes[(code >> 1) & 7][(code & 1) ? kV : kU] = static_cast<int32_t>(data);
      break;
    case kPovHundredths:
      Epic.axes[code & kJoystickMask][kPov] = static_cast<int32_t>(data * 100);
      break;
    case kPovPlain:
      Epic.axes[code & kJoystickMask][kPov] = static_cast<int32_t>(data);
      break;
    case kPovBcd:
      Epic.axes[code & kJoystickMask][kPov] = packBcd4(data);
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
    if (getEventFn()(Epic.deviceHandles[slot], event) != 0) return;
    if (logsEpicCalls(Cfg.log)) logEvent(slot, event);
    decodeEpicEvent(event);
  }
}

}  // namespace

/* The system's search first, then the given folder, with the error boxes
** off for both attempts. */
OsLibrary loadEpicLibrary(const char* besidePath) {
  uint32_t previousMode = os().setErrorMode(kQuietErrorMode);
  OsLibrary lib = os().libraryLoad(TVX_EPIC_LIBRARY);
  if (!lib && besidePath) {
    char path[kLibraryPathSize];
    if (buildLibraryFallback(besidePath, path)) lib = os().libraryLoad(path);
  }
  os().setErrorMode(previousMode);
  return lib;
}

int bindEpicExports(OsLibrary lib, void* exports[kEpicExportCount]) {
  int complete = 1;
  for (int i = 0; i < kEpicExportCount; i++) {
    exports[i] = os().librarySymbol(lib, EpicExportNames[i]);
    if (!exports[i]) complete = 0;
  }
  return complete;
}

bool epicLoaded() { return Link.library != nullptr; }

int openEpic(int32_t selection, const char* configPath) {
  Link.library = loadEpicLibrary(configPath);
  if (!Link.library) return 0;
  logWrite("EPICIO.DLL found: linking to it now ...\r\n");
  if (!bindEpicExports(Link.library, Link.exports)) {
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
    int32_t handle = Epic.deviceHandles[slot];
    if (handle < 0) continue;
    /* Let the card drain what it still holds before the handle goes. */
    for (int i = 0; i < kCloseDrainCalls; i++) {
      if (getDataFn()) getDataFn()(handle);
      os().sleep(kCloseDrainPauseMs);
    }
    if (closeDeviceFn()) closeDeviceFn()(handle);
    Epic.deviceHandles[slot] = -1;
  }
  unloadLibrary();
}

bool flushOutput() {
  bool complete = true;
  /* An open slot implies a complete binding; checking the pointers as well
  ** keeps a stale slot from ever reaching a null one. */
  if (Epic.outputFill != 0 && sendQpFn() && sendPhFn()) {
    Walk walk{!Budget().sentAny, kOutputSize};
    for (int slot = 0; slot < kDeviceSlots; slot++) {
      if (Epic.deviceHandles[slot] >= 0) sendBufferTo(Epic.deviceHandles[slot], &walk);
    }
    /* A record counts as sent once every open device has it; devices are
    ** served one after the other, so whatever one of them missed goes
    ** again to all. */
    if (walk.cutAt < kOutputSize) {
      takeBack(walk.cutAt);
      complete = false;
    }
  }
  Epic.outputFill = 0;
  Epic.records = 0;
  Epic.named = 0;
  return complete;
}

void makeRoom(uint32_t n) {
  /* A flush always empties the buffer: what the card had no time for is
  ** taken back, not kept, so one flush is enough. */
  if (!outputFits(n)) flushOutput();
}

void openCardBudget() {
  Budget() = CardBudget{};
  Budget().limited = true;
}

bool cardBudgetSpent() { return budgetSpent(); }

uint32_t cardRefusals() { return Budget().refused; }

uint32_t takeCardPutOff(RecordOrigin out[kOutputRecords]) {
  uint32_t n = Budget().waiting;
  std::memcpy(out, Budget().putOff, n * sizeof(RecordOrigin));
  Budget().waiting = 0;
  return n;
}

void closeCardBudget() {
  uint32_t putOff = Budget().refused + Budget().takenBack;
  if (putOff != 0 && (Cfg.log || Cfg.logVmcp)) {
    logStamped("EPIC card slow: sends stopped after %u ms, %u messages put off to the next "
               "cycle (the last %u logged above)\r\n",
               static_cast<unsigned>(kCardBudgetMs), static_cast<unsigned>(putOff),
               static_cast<unsigned>(Budget().namedBack));
  }
  Budget() = CardBudget{};
}

namespace {

/* A record refused for want of time counts as put off. */
bool refuseForTime() {
  if (!budgetSpent()) return false;
  Budget().refused++;
  return true;
}

/* The buffer holds at most kOutputRecords records, so the origins too. */
void commitRecord(uint32_t size, RecordOrigin origin, bool named) {
  if (Epic.records < kOutputRecords) {
    if (named) Epic.named |= 1u << Epic.records;
    Epic.origins[Epic.records++] = origin;
  }
  Epic.outputFill += size;
}

}  // namespace

uint8_t* reserveQp() {
  if (!outputFits(kQpSize) || refuseForTime()) return nullptr;
  uint8_t* record = Epic.output + Epic.outputFill;
  record[0] = kQpMarker;
  return record;
}

uint8_t* reservePh(uint8_t ph) {
  if (!outputFits(kPhSize) || refuseForTime()) return nullptr;
  uint8_t* record = Epic.output + Epic.outputFill;
  record[0] = kPhMarker;
  record[1] = ph;
  return record;
}

void commitQp(RecordOrigin origin, bool named) { commitRecord(kQpSize, origin, named); }
void commitPh(RecordOrigin origin, bool named) { commitRecord(kPhSize, origin, named); }

bool queueQp(int32_t qp, RecordOrigin origin, bool named) {
  makeRoom(kQpSize);
  uint8_t* record = reserveQp();
  if (record == nullptr) return false;
  record[0] = static_cast<uint8_t>(record[0] | ((qp >> 8) & 3));
  record[1] = static_cast<uint8_t>(qp & 0xFF);
  commitQp(origin, named);
  return true;
}

bool queuePh(uint8_t ph, const uint8_t data[4], RecordOrigin origin, bool named) {
  makeRoom(kPhSize);
  uint8_t* record = reservePh(ph);
  if (record == nullptr) return false;
  std::memcpy(record + 2, data, 4);
  commitPh(origin, named);
  return true;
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
  std::memcpy(Epic.axesPrevious, Epic.axes, sizeof Epic.axes);
  if (logsEpicCalls(Cfg.log)) takeTimeStamp();
  if (!getEventFn()) return;
  for (int slot = 0; slot < kDeviceSlots; slot++) {
    if (Epic.deviceHandles[slot] >= 0) readDeviceEvents(slot);
  }
}

void epicResetState() {
  Epic = EpicState{};
  Link = EpicLink{};
}

}  // namespace tvx
