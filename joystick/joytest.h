/*
** joytest.h: helpers shared by the joystick tests: rows by name, the log
** with its time stamps masked, and a joystick reader that counts calls.
*/
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "joystick/joystick.h"
#include "platform/os.h"
#include "tests/testkit.h"

namespace joytest {

/* A button-action row with what the configuration and the axis poll keep
** for it, under the names of the row's fields. */
struct ActionRow {
  explicit ActionRow(int i)
      : code(tvx::ButtonActionTable[i].code), param(tvx::ButtonActionTable[i].param),
        name(tvx::ButtonActionTable[i].name), assignment(tvx::Assign.buttonAssignments[i]),
        lastAxisValue(tvx::Joy.lastAxisValue.row[i]) {}
  int32_t code;
  int32_t param;
  const char* name;
  int32_t& assignment;
  int32_t& lastAxisValue;
};

inline ActionRow action(const char* name) {
  for (int i = 0; tvx::ButtonActionTable[i].name; i++) {
    if (std::strcmp(tvx::ButtonActionTable[i].name, name) == 0) return ActionRow(i);
  }
  ADD_FAILURE() << "no button action " << name;
  return ActionRow(tvx::kButtonActionCount);
}

/* An event row with what the axis keys assigned to it. */
struct EventRow {
  explicit EventRow(int i)
      : eventId(tvx::EventTable[i].eventId), choice(tvx::Assign.axisEvents[i]),
        axisCode(choice.axisCode), joystick(choice.joystick), axisField(choice.axisField),
        writeSize(choice.writeSize), writeOffset(choice.writeOffset), writeType(choice.writeType) {}
  int32_t eventId;
  tvx::AxisEventChoice& choice;
  int32_t& axisCode;
  int16_t& joystick;
  int16_t& axisField;
  int32_t& writeSize;
  uint16_t& writeOffset;
  uint8_t& writeType;
};

/* The row whose key is name (eventName: KOVREL_WRITE_n too). */
inline EventRow event(const std::string& name) {
  char buf[24];
  for (int i = 0; tvx::EventTable[i].name; i++) {
    if (name == tvx::eventName(tvx::EventTable[i], buf)) return EventRow(i);
  }
  ADD_FAILURE() << "no event " << name;
  return EventRow(tvx::kEventCount);
}

/* The KOVREL_WRITE_n row (eventId -n). */
inline EventRow writeRow(int n) { return EventRow(tvx::kNamedEventCount + n - 1); }

/* Log lines, time stamps shown as "T". */
inline std::vector<std::string> lines(const tvxtest::TestHost& h) {
  std::vector<std::string> out;
  for (const auto& l : h.logLines()) out.push_back(tvxtest::maskStamps(l));
  return out;
}

inline int count(const tvxtest::TestHost& h, const std::string& line) {
  int n = 0;
  for (const auto& l : lines(h)) n += l == line;
  return n;
}

/* Lines that start with prefix, in order. */
inline std::vector<std::string> linesStarting(const tvxtest::TestHost& h, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines(h)) {
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  }
  return out;
}

/* Counts the joystick readings per joystick and checks that every call
** arrives with dwSize 52 and dwFlags 0x140.  After each call it spoils both
** fields, so a caller that sets them only once is caught. */
struct JoyCounter {
  static inline int calls[16];
  static inline int badHeaders;
  static inline uint32_t (*inner)(uint32_t, tvx::JoyInfoEx*);

  static uint32_t read(uint32_t j, tvx::JoyInfoEx* info) {
    if (j < 16) calls[j]++;
    if (info->dwSize != 52 || info->dwFlags != 0x140) badHeaders++;
    uint32_t r = inner(j, info);
    info->dwSize = 0;
    info->dwFlags = 0;
    return r;
  }

  static void install(tvxtest::TestHost& h) {
    std::memset(calls, 0, sizeof calls);
    badHeaders = 0;
    if (h.methods.joyGetPosEx != read) inner = h.methods.joyGetPosEx;
    h.methods.joyGetPosEx = read;
    tvx::osInstall(&h.methods);
  }
};

}  // namespace joytest
