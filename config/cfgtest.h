/*
** cfgtest.h: helpers of the configuration tests.
**
** The tests start the module through its entry point with a configuration
** file of their own and then look at the tables, the flags and the log.
** The test host's title is empty, so no aircraft section matches and the
** "Default" section is processed (after "All" when there is one).
*/
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "tests/testkit.h"

namespace cfgtest {

inline void startWith(tvxtest::TestHost& h, const std::string& cfg) {
  h.writeConfig(cfg);
  h.start();
}

/* Re-initialise for another aircraft: the next cycle sees the new title. */
inline void changeAircraft(tvxtest::TestHost& h, const std::string& title) {
  h.registered.clear();
  h.setTitle(title);
  h.cycle();
}

inline bool hasLine(const tvxtest::TestHost& h, const std::string& line) {
  for (const std::string& l : h.logLines()) {
    if (l == line) return true;
  }
  return false;
}

inline std::vector<std::string> linesStartingWith(const tvxtest::TestHost& h,
                                                  const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : h.logLines()) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

/* What the configuration check is told about each key: verdict and reason
** ("" for none), by key name; the last report of a key wins. */
using Verdicts = std::map<std::string, std::pair<int, std::string>>;
inline Verdicts& verdicts() {
  static Verdicts v;
  return v;
}
/* The code of the last report of each key. */
inline std::map<std::string, tvx::KeyNote>& notes() {
  static std::map<std::string, tvx::KeyNote> n;
  return n;
}
inline void recordVerdict(const char*, const char* key, const char*, tvx::KeyNote note,
                          const char* reason) {
  verdicts()[key] = {tvx::keyApplied(note) ? 1 : 0, reason ? reason : ""};
  notes()[key] = note;
}
/* Listen from now on; the module's reset at the end of the test stops it. */
inline void listenToCheck() {
  verdicts().clear();
  notes().clear();
  tvx::keyObserver = recordVerdict;
}

}  // namespace cfgtest
