/*
** link.h: the card and the joysticks as tarvex-card reaches them.
**
** Everything here goes through the module's own code: the vendor library
** is found and bound as the module finds and binds it, card events are
** decoded by the module's decoder, joysticks are read by the module's
** reading call, and display digits are encoded by the module's encoder.
** Only the order of the calls is the tool's: it tries device number 0 as
** well, and it sends each message at once instead of batching.
*/
#pragma once
#include <cstdint>
#include <string>

#include "catalog/assignment.h"
#include "epic/epic.h"
#include "platform/os.h"

namespace tvxcard {

inline constexpr int kDevices = tvx::kDeviceSlots;   /* numbers 0..4 */
inline constexpr int kJoysticks = tvx::kJoystickCount;
inline constexpr int32_t kMaxPh = 255;
inline constexpr int32_t kMaxQp = 1023;
inline constexpr int32_t kMaxDigits = 9999;

/* The vendor library and the devices this tool opened.  A device counts
** as opened only when OpenDevice gave it a handle; nothing is ever sent to
** any other. */
struct CardLink {
  tvx::OsLibrary library = nullptr;
  void* exports[tvx::kEpicExportCount] = {};
  int32_t handles[kDevices] = {-1, -1, -1, -1, -1};
};

enum LoadResult { kLoaded, kNoLibrary, kIncomplete };

/* Load and bind the library: the system's search, then besidePath's folder.
** For kIncomplete, missing holds the names of the absent exports, blank
** separated, and the library is unloaded again. */
LoadResult linkLoad(CardLink& link, const char* besidePath, std::string* missing);
/* Try one device number; the handle, or -1 when it does not open. */
int32_t linkOpen(CardLink& link, int number);
bool linkIsOpen(const CardLink& link, int number);
int linkOpenCount(const CardLink& link);
/* Sends to one opened device (the caller picks them). */
void linkSendQp(CardLink& link, int number, int32_t qp);
void linkSendPh(CardLink& link, int number, int32_t ph, const uint8_t data[4]);
/* The next waiting event of an opened device: 1 with event filled, else 0. */
int linkNextEvent(CardLink& link, int number, uint8_t event[8]);
/* Drain and close every opened device as the module does, then unload. */
void linkClose(CardLink& link);

/* An axis value an event carries, as the module stores it: the joystick
** (0..15), its slot (0..6 in the order X Y R Z U V P) and the value. */
struct EventAxis {
  int joystick;
  int slot;
  int32_t value;
};
/* Decode one event with the module's decoder: 1 and axis filled when the
** module takes a value from it, 0 when it ignores the event. */
int decodeCardEvent(const uint8_t event[8], EventAxis* axis);

/* PH data bytes: n (0..9999) on the digits and as the word; all blank. */
void phDigits(int32_t n, uint8_t data[4]);
void phBlank(uint8_t data[4]);

/* Joysticks: make the joystick interface reachable (on POSIX the WINMM.so
** the module reads through: by name, then besidePath's folder), then read
** joystick j as the module does.  0 = success, else the error number. */
void joysticksPrepare(const char* besidePath);
uint32_t joystickRead(int j, tvx::JoyInfoEx* info);
/* A reading's value in a slot (0..6). */
uint32_t joystickSlotValue(const tvx::JoyInfoEx& info, int slot);
/* Whether the module gives a joystick up after this error. */
bool joystickErrorLasts(uint32_t error);

}  // namespace tvxcard
