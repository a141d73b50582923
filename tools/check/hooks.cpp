/*
** hooks.cpp: the check's hooks on the module's configuration reader.
**
** Nothing here parses the configuration.  The module's own reader runs
** (readConfiguration, then the dependency pass) with three things watching
** it:
**   - the key observer, which the reader calls for every key it finds, with
**     a code saying what the reader made of it and a reason text; the
**     check judges by the code alone, the text only explains;
**   - an OS method table whose profile read records every key the reader
**     asks for, so that keys in the file that nobody asks for stand out;
**   - a key deletion that only records: the module deletes the obsolete
**     Mouse keys from every section it processes, and the check must never
**     change the user's file.
** What a key did is read from the module's state after the reader is done
** with it, that is when the next key is reported or the read ends: some
** keys are reported before their value is stored.
*/
#include <cstring>

#include "base/runstate.h"
#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/valuedefs.h"
#include "frame/module.h"
#include "tools/check/collect.h"
#include "tools/check/describe.h"

namespace tvxcheck {

using tvx::ValueDefTable;

Recorder* Rec = nullptr;

std::map<std::string, KeyKind> buildKeyKinds() {
  std::map<std::string, KeyKind> kinds;
  for (int row = 0; row < tvx::kKeyFamilyCount; row++) {
    auto family = static_cast<tvx::KeyFamilyRow>(row);
    tvx::forEachKey(tvx::kKeyFamilies[row], [&kinds, family](int32_t index, const char* name) {
      kinds.emplace(upperCase(name), KeyKind{family, index});
    });
  }
  return kinds;
}

std::vector<Listed> listSection(const std::string& section) {
  std::vector<std::string> lines = fetchList([&section](char* out, uint32_t size) {
    return Rec->previous->profileSection(section.c_str(), out, size, Rec->path.c_str());
  });
  std::vector<Listed> keys;
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      keys.push_back({line, "", false});
    } else {
      keys.push_back({line.substr(0, eq), line.substr(eq + 1), true});
    }
  }
  return keys;
}

const std::vector<Listed>& listingOf(const std::string& section) {
  auto found = Rec->listings.find(section);
  if (found == Rec->listings.end()) {
    found = Rec->listings.emplace(section, listSection(section)).first;
  }
  return found->second;
}

namespace {

void noteSection(const std::string& section) {
  for (const std::string& s : Rec->sections) {
    if (s == section) return;
  }
  Rec->sections.push_back(section);
}

uint32_t recordingProfileString(const char* section, const char* key, char* out, uint32_t size,
                                const char* path) {
  noteSection(section);
  Rec->asked[section].insert(upperCase(key));
  return Rec->previous->profileString(section, key, out, size, path);
}

/* The module reads a section at once: the names the platform offers it
** and it takes are the keys it asks for. */
struct ReadingSection {
  const tvx::ProfileKeys* module;
  std::string section;
};

int32_t recordingSlotOf(void* context, const char* name, uint32_t length) {
  auto* r = static_cast<ReadingSection*>(context);
  int32_t slot = r->module->slotOf(r->module->context, name, length);
  if (slot >= 0) Rec->asked[r->section].insert(upperCase(std::string(name, length)));
  return slot;
}

void recordingTake(void* context, int32_t slot, const char* value, uint32_t length, int inFirst) {
  auto* r = static_cast<ReadingSection*>(context);
  r->module->take(r->module->context, slot, value, length, inFirst);
}

int recordingReadSection(const char* section, const tvx::ProfileKeys* keys, const char* path) {
  noteSection(section);
  ReadingSection reading = {keys, section};
  tvx::ProfileKeys hooked = *keys;
  hooked.context = &reading;
  hooked.slotOf = recordingSlotOf;
  hooked.take = recordingTake;
  return Rec->previous->profileReadSection(section, &hooked, path);
}

/* The module would remove the key from the file; the check only notes
** that it is there and says so, as the real deletion would. */
int recordingDeleteKey(const char* section, const char* key, const char* /*path*/) {
  std::string wanted = upperCase(key);
  Rec->asked[section].insert(wanted);
  for (const Listed& k : listingOf(section)) {
    if (upperCase(k.name) == wanted) {
      Rec->deleted[section].insert(wanted);
      return 1;
    }
  }
  return 0;
}

}  // namespace

tvx::OsMethods recordingMethods(const tvx::OsMethods& previous) {
  tvx::OsMethods methods = previous;
  methods.profileString = recordingProfileString;
  methods.profileDeleteKey = recordingDeleteKey;
  /* Deleting several keys at once goes through recordingDeleteKey, one by
  ** one, so that the check never changes the file. */
  methods.profileDeleteKeys = nullptr;
  if (methods.profileReadSection) methods.profileReadSection = recordingReadSection;
  return methods;
}

/* ---- what a key did ------------------------------------------------------- */

std::string settingMeaning(const tvx::SettingKey& k) {
  if (k.kind == tvx::SettingKind::Zone) {
    return format("thresholds %g (while off) and %g (while on) for ", k.pair[0], k.pair[1]) +
           tvx::settingMeaning(k, 0);
  }
  return format(tvx::settingMeaning(k, *k.number), *k.number);
}

namespace {

std::string variableEffect(Observation& o) {
  o.record = keyRecord(static_cast<uint32_t>(o.kind.index));
  if (o.record < 0) return "";
  const tvx::ValueDef& r = ValueDefTable[o.record];
  if (r.groups == 0) {
    o.switchedOff = true;
    return "switched off for good (" + recordTarget(o.record) +
           "): no Sets word can switch it on again while the module runs";
  }
  std::string text = "on by its own key: " + recordTarget(o.record);
  std::string scale = scaleText(r);
  if (!scale.empty()) text += "; " + scale;
  return text;
}

std::string settingEffect(Observation& o) { return settingMeaning(settingOf(o.kind)); }
std::string axisEffect(Observation& o) { return axisText(tvx::EventTable[o.kind.index]); }
std::string hostReadEffect(Observation& o) { return hostReadText(o.kind.index); }
std::string buttonEffect(Observation& o) { return buttonText(tvx::ButtonActionTable[o.kind.index]); }

std::string setsEffect(Observation& o) {
  o.groupsAfter = tvx::Cfg.activeGroups;
  return "groups on now: " + groupWords(tvx::Cfg.activeGroups & 0x5FFFFFFFu, tvx::Cfg.activeGroups);
}

/* What an applied key of each family did, by its row of tvx::kKeyFamilies;
** nullptr for a family whose keys are never applied.  ORDER KeyFamilyRow */
using Effect = std::string (*)(Observation&);
constexpr Effect kEffects[] = {
    axisEffect, axisEffect, hostReadEffect, settingEffect, buttonEffect, setsEffect, variableEffect,
    nullptr,
};
static_assert(sizeof kEffects / sizeof kEffects[0] == tvx::kKeyFamilyCount,
              "an effect for every key family");

std::string effectOf(Observation& o) {
  if (o.kind.family == kUnknownKey || !kEffects[o.kind.family]) return "";
  return kEffects[o.kind.family](o);
}

void finishPending() {
  if (Rec->pending < 0) return;
  Observation& o = Rec->observations[static_cast<size_t>(Rec->pending)];
  if (o.verdict) o.effect = effectOf(o);
  Rec->pending = -1;
}

void recordKey(const char* section, const char* key, const char* value, tvx::KeyNote note,
               const char* reason) {
  finishPending();
  Observation o;
  o.section = section;
  o.key = key;
  o.value = value ? value : "";
  o.verdict = tvx::keyApplied(note) ? 1 : 0;
  o.note = note;
  o.reason = reason ? reason : "";
  auto kind = Rec->kinds.find(upperCase(o.key));
  if (kind != Rec->kinds.end()) o.kind = kind->second;
  Rec->observations.push_back(o);
  Rec->pending = static_cast<int>(Rec->observations.size()) - 1;
}

}  // namespace

/* ---- running the reader ---------------------------------------------------- */

/* A fresh module, as at load, reads the file once for the title. */
void runReader(const std::string& path, const std::string& title) {
  tvx::resetModuleState();
  tvx::keyObserver = recordKey;
  std::memcpy(tvx::Frame.configPath, path.c_str(), path.size() + 1);
  size_t n = title.size() < 255 ? title.size() : 255;
  std::memcpy(tvx::Frame.aircraft, title.data(), n);
  tvx::Frame.aircraft[n] = 0;
  tvx::resetValueDefConfig();
  tvx::resetSettings();
  tvx::resetAssignments();
  tvx::readConfiguration();
  finishPending();
  tvx::dependencyPass();
  tvx::keyObserver = nullptr;
}

}  // namespace tvxcheck
