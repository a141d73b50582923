/*
** link.cpp: the card and the joysticks as tarvex-card reaches them (see
** link.h).
*/
#include "tools/card/link.h"

#include <cstring>

#include "joystick/joystick.h"
#include "output/send.h"

namespace tvxcard {

namespace {

// Each enumerator is used as an index into link.exports, so its position here chooses which bound
// export a call goes through.
enum Export { kOpen, kClose, kSendQp, kSendPh, kGetData, kGetEvent };

template <typename Fn>
Fn bound(const CardLink& link, Export e) {
  // Casts the stored export slot back to the function type the caller names; callers check the
  // library or an open handle before calling.
  return reinterpret_cast<Fn>(link.exports[e]);
}

// Guards every index into handles: numbers 0 up to kDevices - 1.
bool validNumber(int number) { return number >= 0 && number < kDevices; }

/* The module's event table before an event is decoded, so that the one
** field the event writes shows even when it writes the same value. */
constexpr int32_t kUntouched = INT32_MIN;

}  // namespace

LoadResult linkLoad(CardLink& link, const char* besidePath, std::string* missing) {
  link.library = tvx::loadEpicLibrary(besidePath);
  if (!link.library) return kNoLibrary;
  // On success the library stays loaded and the exports stay bound in link.
  if (tvx::bindEpicExports(link.library, link.exports)) return kLoaded;
  missing->clear();
  // Builds the list from the empty slots: if, say, slots 2 and 4 are null, missing becomes their
  // two names joined by one blank.
  for (int i = 0; i < tvx::kEpicExportCount; i++) {
    if (link.exports[i]) continue;
    if (!missing->empty()) *missing += ' ';
    *missing += tvx::EpicExportNames[i];
  }
  // Unloads the library and clears the bound slots so that the link reads as unloaded, and a later
  // linkOpen returns -1.
  tvx::os().libraryFree(link.library);
  link.library = nullptr;
  std::memset(link.exports, 0, sizeof link.exports);
  return kIncomplete;
}

int32_t linkOpen(CardLink& link, int number) {
  // Refuses a number that already holds a handle, so a live handle is never overwritten by a
  // second open.
  if (!link.library || !validNumber(number) || link.handles[number] >= 0) return -1;
  int32_t handle = bound<tvx::OpenDeviceFn>(link, kOpen)(number);
  // Any negative result is stored as -1, so linkIsOpen's test of >= 0 is the only test of whether
  // a device is open.
  link.handles[number] = handle < 0 ? -1 : handle;
  return link.handles[number];
}

bool linkIsOpen(const CardLink& link, int number) {
  return validNumber(number) && link.handles[number] >= 0;
}

int linkOpenCount(const CardLink& link) {
  int n = 0;
  for (int i = 0; i < kDevices; i++) n += linkIsOpen(link, i) ? 1 : 0;
  return n;
}

void linkSendQp(CardLink& link, int number, int32_t qp) {
  if (!linkIsOpen(link, number)) return;
  bound<tvx::SendQpFn>(link, kSendQp)(link.handles[number], qp);
}

void linkSendPh(CardLink& link, int number, int32_t ph, const uint8_t data[4]) {
  if (!linkIsOpen(link, number)) return;
  bound<tvx::SendPhFn>(link, kSendPh)(link.handles[number], ph, data[0], data[1], data[2],
                                      data[3]);
}

int linkNextEvent(CardLink& link, int number, uint8_t event[8]) {
  if (!linkIsOpen(link, number)) return 0;
  // Starts the buffer from zeros, whatever the export writes into it.
  std::memset(event, 0, 8);
  // The export's result of 0 means an event was taken; any other value gives 0.
  return bound<tvx::GetEventFn>(link, kGetEvent)(link.handles[number], event) == 0;
}

void linkClose(CardLink& link) {
  for (int i = 0; i < kDevices; i++) {
    if (!linkIsOpen(link, i)) continue;
    // Reads and pauses kCloseDrainCalls times before closing each device.
    for (int n = 0; n < tvx::kCloseDrainCalls; n++) {
      bound<tvx::GetDataFn>(link, kGetData)(link.handles[i]);
      tvx::os().sleep(tvx::kCloseDrainPauseMs);
    }
    bound<tvx::CloseDeviceFn>(link, kClose)(link.handles[i]);
    // Marks the device closed so that no later send or read reaches the old handle.
    link.handles[i] = -1;
  }
  if (link.library) tvx::os().libraryFree(link.library);
  link.library = nullptr;
  std::memset(link.exports, 0, sizeof link.exports);
}

int decodeCardEvent(const uint8_t event[8], EventAxis* axis) {
  for (auto& row : tvx::Epic.axes) {
    for (int32_t& v : row) v = kUntouched;
  }
  tvx::decodeEpicEvent(event);
  // Scans joystick by joystick, slot by slot, and reports the first written slot. For example, a
  // write to joystick 2 slot 1 gives joystick 2, slot 1. Slots the event did not write keep
  // kUntouched afterwards.
  for (int j = 0; j < kJoysticks; j++) {
    for (int s = 0; s < tvx::kAxisSlots; s++) {
      if (tvx::Epic.axes[j][s] == kUntouched) continue;
      axis->joystick = j;
      axis->slot = s;
      axis->value = tvx::Epic.axes[j][s];
      return 1;
    }
  }
  return 0;
}

void phDigits(int32_t n, uint8_t data[4]) {
  // Splits n into its quotient and remainder by kPhPairBase and hands both to the module's
  // encoder.
  tvx::digitsAndWord(static_cast<uint32_t>(n / tvx::kPhPairBase), static_cast<uint32_t>(n % tvx::kPhPairBase),
                     data);
}

void phBlank(uint8_t data[4]) { tvx::allBlank(data); }

void joysticksPrepare(const char* besidePath) {
#ifdef _WIN32
  (void)besidePath;   /* the system's WINMM is linked in */
#else
  /* The module reads through a WINMM.so already in the process; the host
  ** brings one.  This tool stands in for the host and brings it itself. */
  static const char kName[] = "WINMM.so";
  // If a library of that name loads directly, no path is built.
  if (tvx::os().libraryLoad(kName)) return;
  std::string path = besidePath ? besidePath : "";
  size_t cut = path.rfind(TVX_PATH_SEPARATOR);
  // A path with no separator has no folder to look in, so the search stops.
  if (cut == std::string::npos) return;
  // Keeps everything up to and including the last separator: "/opt/t/tool" becomes
  // "/opt/t/WINMM.so".
  path = path.substr(0, cut + 1) + kName;
  tvx::os().libraryLoad(path.c_str());
#endif
}

uint32_t joystickRead(int j, tvx::JoyInfoEx* info) {
  std::memset(info, 0, sizeof *info);
  return tvx::readJoystick(j, info);
}

uint32_t joystickSlotValue(const tvx::JoyInfoEx& info, int slot) {
  uint32_t v;
  // kSlotPosition gives the slot's 4-byte step counted from dwXpos. A position of 2 reads the four
  // bytes that start 8 bytes past dwXpos. memcpy reads them without an aligned or typed access.
  std::memcpy(&v, reinterpret_cast<const char*>(&info.dwXpos) + 4 * tvx::kSlotPosition[slot], 4);
  return v;
}

bool joystickErrorLasts(uint32_t error) { return tvx::isLastingError(error) != 0; }

}  // namespace tvxcard
