/*
** settings.cpp: the configuration file, its sections and scalar settings.
**
** The file lies beside the module (Frame.configPath) and is read completely at
** every initialisation: section "All" when it holds anything, then the
** aircraft's own section or, when no section matches the title, "Default".
** A key of the second section overrides the same key of the first.  Each
** accepted scalar key is echoed into the log as "CFG: key=value".
**
** No configuration error is ever reported: a value that cannot be used is
** ignored and not echoed.  Every family of keys (keyfamilies.h) is read
** here in its place of the processing order: this file finds each key in
** the section and hands its value to the family's handler, which lives
** with the state it writes.
**
** Every key looked at can be reported to an observer (keyObserver), which
** the configuration check uses to explain to a user what each key did.
*/
#include "config/settings.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/runstate.h"
#include "config/answers.h"
#include "config/keyfamilies.h"
#include "config/settingkeys.h"
#include "config/valuedefs.h"
#include "platform/os.h"

namespace tvx {

/* Each setting starts from the default of its row (settingkeys.h), the
** groups from the set that a read starts with. */
static constexpr Settings kSettingsAtLoad = {
    .epic = settingDefault(kRowEpic),
    .axisReads = settingDefault(kRowAxisReads),
    .log = settingDefault(kRowLog),
    .logVmcp = settingDefault(kRowLogVmcp),
    .logButtons = settingDefault(kRowLogButtons),
    .panelId = settingDefault(kRowPanelId),
    .maxScanFrequency = settingDefault(kRowMaxScanFrequency),
    .locInterceptZone = {zoneDefault(kRowLocInterceptZone, 0), zoneDefault(kRowLocInterceptZone, 1)},
    .gsInterceptZone = {zoneDefault(kRowGsInterceptZone, 0), zoneDefault(kRowGsInterceptZone, 1)},
    .navInterceptRadial = {zoneDefault(kRowNavInterceptRadial, 0),
                           zoneDefault(kRowNavInterceptRadial, 1)},
    .navInterceptCourse = {zoneDefault(kRowNavInterceptCourse, 0),
                           zoneDefault(kRowNavInterceptCourse, 1)},
    .activeGroups = kActiveGroupsReset,
};
constinit Settings Cfg = kSettingsAtLoad;

KeyObserver keyObserver = nullptr;

/* The section-name list is too big for the host's stack. */
static char SectionList[kSectionListSize];

/* ---- small text helpers (ASCII only: no locale is involved) ---------- */

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isAsciiAlnum(char c) {
  return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int equalsNoCase(const char* a, const char* b) {
  while (*a && asciiUpper(*a) == asciiUpper(*b)) {
    a++;
    b++;
  }
  return asciiUpper(*a) == asciiUpper(*b);
}

int beginsWithNoCase(const char* text, const char* word) {
  for (; *word; text++, word++) {
    if (asciiUpper(*text) != *word) return 0;
  }
  return 1;
}

/* The number as written, held at just past the 32-bit range: enough to
** tell a saturated number from one at the limit. */
static int64_t readWide(const char* text, const char** end) {
  const char* p = skipBlanks(text);
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  /* Accumulate the magnitude up to 2^31 and stop growing there: enough to
  ** saturate either way without overflow. */
  int64_t magnitude = 0;
  for (; isAsciiDigit(*p); p++) {
    if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (*p - '0');
  }
  if (end) *end = (p == digits) ? text : p;
  return negative ? -magnitude : magnitude;
}

int32_t parseNumber(const char* text, const char** end) {
  int64_t v = readWide(text, end);
  if (v < INT32_MIN) return INT32_MIN;
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

bool numberSaturates(const char* text) {
  int64_t v = readWide(text, nullptr);
  return v < INT32_MIN || v > INT32_MAX;
}

/* Set for a reading of a file the module refuses to read (one over the
** size limit): that reading makes no call on it, as for no file. */
static int ConfigRefused = 0;

/* Without a configuration name there is no configuration file; no call
** is made, so that no file of an unintended name is read or changed. */
static int haveConfigFile() { return Frame.configPath[0] != 0 && !ConfigRefused; }

uint32_t readKey(const char* section, const char* key, char* value) {
  value[0] = 0;
  if (!haveConfigFile()) return 0;
  uint32_t n = 0;
  if (answersLookup(section, key, value, kValueSize, &n)) return n;
  n = os().profileString(section, key, value, kValueSize, Frame.configPath);
  value[kValueSize - 1] = 0;
  return n < kValueSize ? n : kValueSize - 1;
}

void observeKey(const char* section, const char* key, const char* value,
                KeyNote note, const char* reason) {
  if (keyObserver) keyObserver(section, key, value, note, reason);
}

/* A key that was applied: echoed into the log and shown to the observer. */
static void applyEcho(const char* section, const char* key, const char* value,
                      KeyNote note = KeyNote::Applied, const char* reason = nullptr) {
  logEcho(key, value);
  observeKey(section, key, value, note, reason);
}

/* ---- the scalar keys, as their rows say ------------------------------- */

/* A leading word of the row, a number in its range, or else the default
** with the row's remark. */
static void readChoice(const char* section, const SettingKey& k, const char* v) {
  for (const SettingWord& w : k.words) {
    if (w.word && beginsWithNoCase(v, w.word)) {
      *k.number = w.value;
      applyEcho(section, k.name, v);
      return;
    }
  }
  int32_t n = parseNumber(v);
  if (k.low <= k.high && n >= k.low && n <= k.high) {
    *k.number = n;
    applyEcho(section, k.name, v);
  } else {
    *k.number = static_cast<int32_t>(k.defaults[0]);
    applyEcho(section, k.name, v, k.fallbackNote, k.fallback);
  }
}

/* "first[,second]": taken only when the first number is 1 or more; then the
** second half is 0 unless a comma brings one. */
static void readZone(const char* section, const SettingKey& k, const char* v) {
  int32_t first = parseNumber(v);
  if (first < 1) {
    observeKey(section, k.name, v, KeyNote::Unusable, "first number below 1");
    return;
  }
  applyEcho(section, k.name, v);
  k.pair[0] = first;
  k.pair[1] = 0.0;
  const char* comma = strchr(v, ',');
  if (comma) k.pair[1] = parseNumber(comma + 1);
}

void readSettingKey(const char* section, int32_t index, const char*, const char* v, int) {
  const SettingKey& k = kSettingKeys[index];
  switch (k.kind) {
    case SettingKind::Choice:
      readChoice(section, k, v);
      break;
    case SettingKind::Number:
      *k.number = parseNumber(v);
      applyEcho(section, k.name, v);
      break;
    case SettingKind::Flag:
      *k.number = parseNumber(v) != 0 ? 1 : 0;
      applyEcho(section, k.name, v);
      break;
    case SettingKind::Positive:
      *k.number = parseNumber(v);
      if (*k.number >= 1) {
        applyEcho(section, k.name, v);
      } else {
        observeKey(section, k.name, v, KeyNote::NotEchoed, "below 1: not echoed");
      }
      break;
    case SettingKind::Zone:
      readZone(section, k, v);
      break;
  }
}

static void resetSetting(const SettingKey& k) {
  if (k.number) *k.number = static_cast<int32_t>(k.defaults[0]);
  if (k.pair) {
    k.pair[0] = k.defaults[0];
    k.pair[1] = k.defaults[1];
  }
}

/* ---- the obsolete keys ---------------------------------------------- */

/* The names of the mouse keys that old files may still hold (kFamilyObsolete).
** The module removes them. */
struct ObsoleteNames {
  char text[kObsoleteKeys][kKeyNameSize];
  const char* name[kObsoleteKeys];
  int count;
};

static void obsoleteNames(ObsoleteNames& names) {
  names.count = 0;
  forEachKey(kKeyFamilies[kFamilyObsolete], [&names](int32_t, const char* name) {
    if (names.count == kObsoleteKeys) return;
    /* A spelled-out name lives in the walk's buffer: keep a copy. */
    snprintf(names.text[names.count], kKeyNameSize, "%s", name);
    names.name[names.count] = names.text[names.count];
    names.count++;
  });
}

/* Said once per reading: why the obsolete keys stay in the file. */
static int KeptLogged = 0;

static void logKept(const OsRewriteResult& result) {
  if (result.outcome == kRewriteDone || KeptLogged) return;
  KeptLogged = 1;
  switch (result.outcome) {
    case kRewriteReadOnly:
      logWrite("CFG: Obsolete keys kept: the configuration is read-only\r\n");
      break;
    case kRewriteBusy:
      logWrite("CFG: Obsolete keys kept: another program is rewriting the configuration\r\n");
      break;
    case kRewriteAttributes:
      logWrite("CFG: Obsolete keys kept: the configuration's extended attributes do not fit "
               "the module's buffers\r\n");
      break;
    default:
      logWrite("CFG: Obsolete keys kept: the rewrite of the configuration failed (%s)\r\n",
               result.reason);
      break;
  }
}

/* Delete the keys of names that may be in the section: those the section
** read shows (in it or in a later section of its name), or every one when
** that is not known.  One rewrite of the file at most where the platform
** can delete several keys at once.  The log tells what became of them. */
static void deleteKeys(const char* section, const char* const* names, int count) {
  const char* present[kObsoleteKeys];
  int n = 0;
  for (int i = 0; i < count && n < kObsoleteKeys; i++) {
    if (answersHasKey(section, names[i]) != 0) present[n++] = names[i];
  }
  if (n == 0) return;
  uint8_t deleted[kObsoleteKeys] = {};
  OsRewriteResult result = {kRewriteDone, {0}};
  const OsMethods& m = os();
  if (m.profileDeleteKeys) {
    m.profileDeleteKeys(section, present, n, deleted, Frame.configPath, &result);
  } else {
    for (int i = 0; i < n; i++) {
      deleted[i] = m.profileDeleteKey(section, present[i], Frame.configPath) ? 1 : 0;
    }
  }
  int32_t removed = 0;
  for (int i = 0; i < n; i++) {
    if (deleted[i]) {
      removed++;
      observeKey(section, present[i], "", KeyNote::ObsoleteDeleted, "obsolete: deleted from the file");
    }
  }
  if (removed) {
    logWrite("CFG: Obsolete keys deleted from section [%s]: %d\r\n", section, static_cast<int>(removed));
  }
  logKept(result);
}

/* The mouse keys are removed from every section the module processes, at
** the place of the setting whose row asks for it. */
void deleteObsoleteKeysBefore(const char* section, int32_t index) {
  if (!kSettingKeys[index].obsoleteKeysFirst || !haveConfigFile()) return;
  ObsoleteNames names;
  obsoleteNames(names);
  deleteKeys(section, names.name, names.count);
}

/* ---- processing a section --------------------------------------------- */

/* Said once per reading of the configuration. */
static int KeyByKeyLogged = 0;

/* Read the section at once, so that the keys below are answered from
** memory; where that cannot be done whole, the log says so. */
static void readSectionAtOnce(const char* section) {
  if (!haveConfigFile() || answersRead(section, Frame.configPath)) return;
  if (!os().profileReadSection || KeyByKeyLogged) return;
  KeyByKeyLogged = 1;
  logWrite("CFG: Section [%s] could not be read at once: reading it key by key\r\n", section);
}

/* The keys of a section, family by family in the order the module reads
** them.  A handler sees only a key the section holds with a value, so that
** a section without keys leaves the defaults. */
static void readSectionKeys(const char* section, int first) {
  char value[kValueSize];
  for (const KeyFamily& family : kKeyFamilies) {
    if (!family.read) continue;
    forEachKey(family, [&](int32_t index, const char* name) {
      if (family.before) family.before(section, index);
      if (readKey(section, name, value) == 0) return;
      family.read(section, index, name, value, first);
    });
  }
}

/* The names every section is asked for, learned once: every key of every
** family, and the obsolete keys that are deleted. */
static void learnKeyNames() {
  if (answersKnowNames()) return;
  answersLearnBegin();
  for (const KeyFamily& family : kKeyFamilies) {
    forEachKey(family, [](int32_t, const char* name) { answersLearnName(name); });
  }
  answersLearnEnd();
}

void processSection(const char* section, int first) {
  if (logIsOpen()) {
    logSeparator();
    logWrite("CFG: Processing section [%s]\r\n", section);
  }
  learnKeyNames();
  readSectionAtOnce(section);
  readSectionKeys(section, first);
  answersForget();
}

/* ---- choosing the sections ------------------------------------------- */

static int isReservedSection(const char* name) {
  return equalsNoCase(name, "ALL") || equalsNoCase(name, "DEFAULT");
}

int findAircraftSection(const char* title, char* out) {
  out[0] = 0;
  if (!haveConfigFile()) return 0;
  uint32_t n = os().profileSectionNames(SectionList, kSectionListSize, Frame.configPath);
  if (n == 0) return 0;
  if (n > kSectionListSize - 2) n = kSectionListSize - 2;
  /* Two NULs end the list even when the reader cut it short, so the walk
  ** below never passes the data returned. */
  SectionList[n] = 0;
  SectionList[n + 1] = 0;
  const char* best = nullptr;
  size_t bestLength = 0;
  for (const char* name = SectionList; *name; name += strlen(name) + 1) {
    size_t length = strlen(name);
    /* A name that would not fit the caller's buffer cannot be handed on
    ** whole, and a cut name could select another section. */
    if (length >= kValueSize) continue;
    if (isReservedSection(name) || !strstr(title, name)) continue;
    if (!best || length > bestLength) {
      best = name;
      bestLength = length;
    }
  }
  if (!best) return 0;
  memcpy(out, best, bestLength + 1);
  return 1;
}

/* A file that reads as no configuration, or as one without keys, is a
** user's mistake the log explains: a pipe or a folder of the name, a file
** the module may not read, links in a circle, a file too large, UTF-16
** text where the platform reads bytes.  Only the one too large is kept
** from the readers here; the others they refuse by themselves. */
static void tellFileProblem() {
  if (!haveConfigFile() || !os().fileProblem) return;
  char reason[kReasonSize];
  switch (os().fileProblem(Frame.configPath, reason, sizeof reason)) {
    case kFileNotRegular:
      logWrite("CFG: The configuration is not a regular file and is not read\r\n");
      break;
    case kFileUnreadable:
      logWrite("CFG: The configuration cannot be read (%s) and is not read\r\n", reason);
      break;
    case kFileLinkLoop:
      logWrite("CFG: The configuration is a link in a loop of links and is not read\r\n");
      break;
    case kFileTooLarge:
      ConfigRefused = 1;
      logWrite("CFG: The configuration is larger than %u MB and is not read: the defaults apply\r\n",
               static_cast<unsigned>(kConfigSizeLimit >> 20));
      break;
    case kFileUtf16:
      logWrite("CFG: The configuration is UTF-16 text, in which this system finds no key: "
               "save it as ANSI or UTF-8 text\r\n");
      break;
    default:
      break;
  }
}

void readConfiguration() {
  logWrite("CFG: Reading %s\r\n", Frame.configPath);
  ConfigRefused = 0;
  KeyByKeyLogged = 0;
  KeptLogged = 0;
  tellFileProblem();
  int allProcessed = 0;
  char probe[15];
  if (haveConfigFile() && os().profileSection("All", probe, sizeof probe, Frame.configPath)) {
    processSection("All", 1);
    allProcessed = 1;
  }
  char section[kValueSize];
  if (findAircraftSection(Frame.aircraft, section)) {
    processSection(section, !allProcessed);
  } else {
    processSection("Default", !allProcessed);
  }
}

void resetSettings() {
  for (const SettingKey& k : kSettingKeys) {
    if (k.resetEachRead) resetSetting(k);
  }
}

void settingsResetState() {
  Cfg = kSettingsAtLoad;
  keyObserver = nullptr;
  memset(SectionList, 0, sizeof SectionList);
  KeyByKeyLogged = 0;
  KeptLogged = 0;
  ConfigRefused = 0;
  answersResetState();
}

}  // namespace tvx
