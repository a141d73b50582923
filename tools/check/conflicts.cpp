/*
** conflicts.cpp: outputs and inputs that the configuration ties twice.
**
** Nothing in the module stops two sources from sending to one PH or QP
** number, or one joystick button or axis from being assigned to two keys;
** each key on its own is fine, and the module takes both.  In a flight the
** display then changes between two values at every refresh, or one button
** does two jobs.  Built-in rows that share a number do so by design (a
** jet and a propeller engine page use the same displays, and the group
** words choose one of them), so sharing is a conflict only where a key of
** the user brings two sources together: an own key, or a host read.
*/
#include <map>
#include <utility>
#include <vector>

#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "config/assign.h"
#include "tools/check/check.h"
#include "tools/check/describe.h"

namespace tvxcheck {
namespace {

/* "A and B both", "A, B and C all". */
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); i++) {
    out += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out + (names.size() == 2 ? " both" : " all");
}

struct OutputSources {
  std::vector<std::string> names;
  bool keyed = false;   /* a key of the user brings one of them */
};

void outputConflicts(CheckResult* result) {
  std::map<std::pair<char, int>, OutputSources> byNumber;
  for (const DrivenValue& d : result->driven) {
    OutputSources& s = byNumber[{d.kind, d.number}];
    s.names.push_back(d.name + (d.byGroups ? "" : " (own key)"));
    s.keyed = s.keyed || !d.byGroups;
  }
  char key[tvx::kHostReadKeySize];
  for (int n = 0; n < tvx::kHostReadSlots; n++) {
    if (!tvx::Assign.hostReadSlots[n].target) continue;
    OutputSources& s = byNumber[{'P', static_cast<int>(tvx::Assign.hostReadSlots[n].target - 1)}];
    s.names.push_back(tvx::hostReadKey(n, key));
    s.keyed = true;
  }
  for (const auto& [number, s] : byNumber) {
    if (s.names.size() < 2 || !s.keyed) continue;
    result->conflicts.push_back(
        {format("%s %d", number.first == 'P' ? "PH" : "QP", number.second),
         listed(s.names) + " send to it: it shows each of their values in turn"});
  }
}

/* Press and release are two inputs; a key that fires on both shares
** either. */
bool sameMoment(int32_t a, int32_t b) {
  int32_t ma = a & (tvx::kOnRelease | tvx::kOnBoth), mb = b & (tvx::kOnRelease | tvx::kOnBoth);
  return ma == mb || (ma & tvx::kOnBoth) || (mb & tvx::kOnBoth);
}

void buttonConflicts(CheckResult* result) {
  std::map<uint32_t, std::vector<int>> byButton;
  for (int i = 0; i < tvx::kButtonActionCount && tvx::ButtonActionTable[i].name; i++) {
    const int32_t assignment = tvx::Assign.buttonAssignments[i];
    if (assignment > 0 && tvx::ButtonActionTable[i].code >= 0) byButton[tvx::buttonNumber(assignment)].push_back(i);
  }
  for (const auto& [number, rows] : byButton) {
    std::vector<std::string> names;
    for (int i : rows) {
      for (int k : rows) {
        if (k != i && sameMoment(tvx::Assign.buttonAssignments[i], tvx::Assign.buttonAssignments[k])) {
          names.push_back(tvx::ButtonActionTable[i].name);
          break;
        }
      }
    }
    if (names.size() < 2) continue;
    int32_t packed = static_cast<int32_t>(number);
    result->conflicts.push_back({format("joystick %u button %u (%u)", tvx::buttonJoystick(packed),
                                        tvx::buttonOfJoystick(packed), number),
                                 listed(names) + " act on it at the same moment"});
  }
}

void axisConflicts(CheckResult* result) {
  std::map<std::pair<int, char>, std::vector<std::string>> byAxis;
  char buf[24];
  for (int i = 0; i < tvx::kEventCount && tvx::EventTable[i].name; i++) {
    const tvx::AxisEventChoice& c = tvx::Assign.axisEvents[i];
    if (c.axisCode) byAxis[{c.joystick, eventAxisLetter(c)}].push_back(tvx::eventName(tvx::EventTable[i], buf));
  }
  for (int i = 0; i < tvx::kButtonActionCount && tvx::ButtonActionTable[i].name; i++) {
    const tvx::ButtonDef& row = tvx::ButtonActionTable[i];
    const int32_t assignment = tvx::Assign.buttonAssignments[i];
    if (assignment > 0 && row.code < 0) {
      byAxis[{static_cast<int>(tvx::axisActionJoystick(assignment)), axisActionLetter(assignment)}]
          .push_back(row.name);
    }
  }
  for (const auto& [axis, names] : byAxis) {
    if (names.size() < 2) continue;
    std::string what = axis.second == 'P' ? format("joystick %d hat", axis.first)
                                          : format("joystick %d axis %c", axis.first, axis.second);
    result->conflicts.push_back({what, listed(names) + " follow it"});
  }
}

}  // namespace

void findConflicts(CheckResult* result) {
  outputConflicts(result);
  buttonConflicts(result);
  axisConflicts(result);
}

}  // namespace tvxcheck
