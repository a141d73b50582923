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
#include "platform/os.h"
#include "tests/testkit.h"

namespace joytest {

inline tvx::ButtonDef& action(const char* name) {
  for (tvx::ButtonDef* r = tvx::ButtonActionTable; r->name; r++) {
    if (std::strcmp(r->name, name) == 0) return *r;
  }
  ADD_FAILURE() << "no button action " << name;
  return tvx::ButtonActionTable[tvx::kButtonActionCount];
}

inline tvx::EventDef& event(const char* name) {
  for (tvx::EventDef* r = tvx::EventTable; r->name; r++) {
    if (std::strcmp(r->name, name) == 0) return *r;
  }
  ADD_FAILURE() << "no event " << name;
  return tvx::EventTable[tvx::kEventCount];
}

/* The KOVREL_WRITE_n row (eventId -n). */
inline tvx::EventDef& writeRow(int n) { return tvx::EventTable[tvx::kNamedEventCount + n - 1]; }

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
