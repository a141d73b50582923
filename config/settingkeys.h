/*
** settingkeys.h: the scalar settings' keys, one row each, in the order a
** section is processed.
**
** The reader, its echo into the log, the resets and the configuration
** check all work from this table, so a key's name, its default and what it
** means are written here and nowhere else.
*/
#pragma once
#include <cstdint>

#include "base/runstate.h"
#include "config/settings.h"

namespace tvx {

enum class SettingKind : uint8_t {
  Choice,     /* leading words, maybe a range of numbers; anything else: the default */
  Number,     /* the number as written */
  Flag,       /* non-zero reads 1 */
  Positive,   /* always taken; echoed only from 1 on */
  Zone,       /* "first[,second]", taken only when first is 1 or more */
};

struct SettingWord {
  const char* word;     /* upper case; matched at the start of the value */
  int32_t value;
};

/* What the values low..high of a setting mean, for the check; "%d" stands
** for the value, and a zone's text names what its thresholds serve. */
struct SettingMeaning {
  int32_t low;
  int32_t high;
  const char* text;
};

struct SettingKey {
  const char* name;
  SettingKind kind;
  int32_t* number;              /* where a number, flag or choice goes */
  double* pair;                 /* where a zone goes */
  double defaults[2];           /* a number's default is the first */
  bool resetEachRead;           /* else it keeps its value across aircraft */
  bool obsoleteKeysFirst;       /* the Mouse keys are deleted just before it */
  SettingWord words[2];         /* choices */
  int32_t low;                  /* choices: numbers taken as written */
  int32_t high;
  const char* fallback;         /* choices: what any other value means */
  KeyNote fallbackNote;
  SettingMeaning meanings[3];
};

inline constexpr int32_t kAnyBelow = INT32_MIN;
inline constexpr int32_t kAnyAbove = INT32_MAX;

/* The rows of kSettingKeys, for code that needs one row in particular (the
** load-time values below).  ORDER: the rows of kSettingKeys. */
enum SettingRow : uint8_t {
  kRowEpic,
  kRowAxisReads,
  kRowLog,
  kRowLogVmcp,
  kRowVmcp,
  kRowLogButtons,
  kRowPanelId,
  kRowMaxScanFrequency,
  kRowLocInterceptZone,
  kRowGsInterceptZone,
  kRowNavInterceptRadial,
  kRowNavInterceptCourse,
  kSettingRows
};

/* ORDER SettingRow */
inline constexpr SettingKey kSettingKeys[] = {
    {"EPIC", SettingKind::Choice, &Cfg.epic, nullptr, {-1, 0}, false, false,
     {{"ALL", -1}, {nullptr, 0}}, 0, 4, "not 0 to 4: all devices",
     KeyNote::OutOfRangeDefault,
     {{-1, -1, "all EPIC devices"},
      {0, 0, "device 0: opens no device (devices are 1 to 4)"},
      {kAnyBelow, kAnyAbove, "EPIC device %d only"}}},
    {"AxisReads", SettingKind::Choice, &Cfg.axisReads, nullptr, {-1, 0}, true, false,
     {{"JOY", 1}, {"ENQ", 0}}, 1, 0, "neither JOY nor ENQ: both",
     KeyNote::OtherMeansDefault,
     {{1, 1, "axis values from joystick readings only"},
      {0, 0, "axis values from the EPIC card only"},
      {kAnyBelow, kAnyAbove, "axis values from joystick readings and from the EPIC card"}}},
    {"Log", SettingKind::Number, &Cfg.log, nullptr, {0, 0}, true, false, {}, 0, 0, nullptr, KeyNote::Applied,
     {{0, 0, "log level 0: no detail lines"}, {kAnyBelow, kAnyAbove, "log level %d"}}},
    {"LogVMCP", SettingKind::Flag, &Cfg.logVmcp, nullptr, {0, 0}, false, false, {}, 0, 0, nullptr, KeyNote::Applied,
     {{0, 0, "VMCP log lines off"}, {kAnyBelow, kAnyAbove, "VMCP log lines on"}}},
    {"VMCP", SettingKind::Flag, &Frame.vmcpMode, nullptr, {0, 0}, true, false, {}, 0, 0, nullptr, KeyNote::Applied,
     {{0, 0, "Varnel MCP mode not configured"},
      {kAnyBelow, kAnyAbove, "Varnel MCP mode configured"}}},
    {"LogButtons", SettingKind::Flag, &Cfg.logButtons, nullptr, {0, 0}, true, false, {}, 0, 0,
     nullptr, KeyNote::Applied, {{0, 0, "button trace off"}, {kAnyBelow, kAnyAbove, "button trace on"}}},
    {"PanelId", SettingKind::Positive, &Cfg.panelId, nullptr, {-1, 0}, true, true, {}, 0, 0,
     nullptr, KeyNote::Applied,
     {{kAnyBelow, -1, "no panel id sent"}, {0, kAnyAbove, "panel id %d sent to the card"}}},
    {"MaxScanFrequency", SettingKind::Positive, &Cfg.maxScanFrequency, nullptr, {-1, 0}, true,
     false, {}, 0, 0, nullptr, KeyNote::Applied,
     {{kAnyBelow, 1, "every value is read in every cycle: the read periods have no effect"},
      {2, kAnyAbove,
       "each value is read at its own read period, or every %d cycles where that is sooner"}}},
    {"LocInterceptZone", SettingKind::Zone, nullptr, Cfg.locInterceptZone, {100.0, 250.0}, true,
     false, {}, 0, 0, nullptr, KeyNote::Applied,
     {{kAnyBelow, kAnyAbove, "LOC_INTERCEPT_OK and BC_INTERCEPT_OK"}}},
    {"GsInterceptZone", SettingKind::Zone, nullptr, Cfg.gsInterceptZone, {12.0, 90.0}, true, false,
     {}, 0, 0, nullptr, KeyNote::Applied, {{kAnyBelow, kAnyAbove, "GS_INTERCEPT_OK"}}},
    {"NavInterceptRadial", SettingKind::Zone, nullptr, Cfg.navInterceptRadial, {4.5, 6.5}, true,
     false, {}, 0, 0, nullptr, KeyNote::Applied, {{kAnyBelow, kAnyAbove, "OBI1_COURSE_OK"}}},
    {"NavInterceptCourse", SettingKind::Zone, nullptr, Cfg.navInterceptCourse, {4.5, 6.5}, true,
     false, {}, 0, 0, nullptr, KeyNote::Applied, {{kAnyBelow, kAnyAbove, "OBI1_COURSE_OK"}}},
};

static_assert(sizeof(kSettingKeys) / sizeof(kSettingKeys[0]) == kSettingRows,
              "one SettingRow per row of kSettingKeys");

/* The load-time value of a setting, so that each variable's definition
** takes it from its row.  Rows are named by SettingRow rather than by the
** address of their variable: comparing the addresses of two variables is
** not a constant expression everywhere (an instrumented build refuses it).
** A test checks that each SettingRow's row writes the variable that takes
** its default. */
constexpr int32_t settingDefault(SettingRow row) {
  return static_cast<int32_t>(kSettingKeys[row].defaults[0]);
}
constexpr double zoneDefault(SettingRow row, int half) { return kSettingKeys[row].defaults[half]; }

/* The mode lives in the frame's run state, which starts with the key's
** default. */
static_assert(settingDefault(kRowVmcp) == RunState{}.vmcpMode, "VMCP starts at its default");

/* The handlers of the settings' key family (keyfamilies.h), index being
** the row: the mouse keys are deleted before the row that asks for it,
** then the setting is read as its row says. */
void deleteObsoleteKeysBefore(const char* section, int32_t index);
void readSettingKey(const char* section, int32_t index, const char* name, const char* value,
                    int first);

/* What value v of a setting means (text may hold "%d"). */
constexpr const char* settingMeaning(const SettingKey& k, int32_t v) {
  for (const SettingMeaning& m : k.meanings) {
    if (m.text && v >= m.low && v <= m.high) return m.text;
  }
  return "";
}

/* Does the value read as a number (and may text without digits then read
** as 0)? */
constexpr bool settingTakesNumber(const SettingKey& k) {
  return k.kind != SettingKind::Zone && (k.kind != SettingKind::Choice || k.low <= k.high);
}

}  // namespace tvx
