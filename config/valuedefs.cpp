/*
** valuedefs.cpp: which built-in value definitions are active, and how
** they are scaled.
**
** The configuration never adds a record; it only chooses among the rows of
** ValueDefTable.  A record is active when its groups meet Cfg.activeGroups.
** The Sets key ORs group words into Cfg.activeGroups, a key named after a
** simulator variable marks that variable's first record with the own-key
** bit (or clears all its groups: a switched-off record stays off for good,
** because the reset before each read clears only the two state bits), and
** after the read the dependency pass marks the records the active ones
** need with the dependency bit.  Finally every active simulator variable is
** registered with the simulator, in table order.
*/
#include "config/valuedefs.h"

#include <cstdint>
#include <cstring>

#include "base/log.h"
#include "catalog/catalog.h"
#include "catalog/computed.h"
#include "config/settings.h"
#include "host/host.h"

namespace tvx {

/* Mode of findValueDef that picks the internal record (epicNumber < 0). */
static constexpr uint32_t kModeInternal = 0xFFFFFFFFu;
static constexpr uint32_t kModeOff = 0;

/* Sets: the first section starts from the state bits alone. */
static constexpr uint32_t kFirstSectionGroups = 0xA0000000u;
static constexpr uint32_t kLogVmcpGroup = 0x04000000u;
/* The reset before each read keeps the built-in group bits only. */
static constexpr uint32_t kBuiltInGroups = 0x5FFFFFFFu;

/* ---- the table --------------------------------------------------------- */

/* Walks stop at the end row; the bound keeps a walk inside the array even
** if the end row were ever missing. */
static bool isRecord(int i) {
  return i < kValueDefCount && ValueDefTable[i].kind != kKindEnd;
}

int findValueDef(uint32_t mode, uint32_t tokenId) {
  bool wantInternal = (mode == kModeInternal);
  for (int i = 0; isRecord(i); i++) {
    ValueDef& r = ValueDefTable[i];
    if (r.var.tokenId != tokenId || (r.epicNumber < 0) != wantInternal) continue;
    if (mode == kModeOff) {
      r.groups = 0;
    } else if (mode == kGroupOwnKey) {
      r.groups |= kGroupOwnKey;
    } else {
      r.groups |= kGroupDependency;   /* dependency, as such or internal */
    }
    return i + 1;
  }
  return 0;
}

void resetValueDefConfig() {
  for (int i = 0; isRecord(i); i++) {
    ValueDef& r = ValueDefTable[i];
    r.groups &= kBuiltInGroups;
    r.scaleRange = 0;
    r.scaleMul = 0;
    r.scaleDiv = 0;
  }
  Cfg.activeGroups = kActiveGroupsReset;
}

/* ---- the Sets key ------------------------------------------------------ */

uint32_t parseGroupWord(const char** cursor, int* ends) {
  const char* p = *cursor;
  if (ends) *ends = 0;
  for (int g = 0; GroupTable[g].word; g++) {
    const char* word = GroupTable[g].word;
    size_t len = std::strlen(word);
    /* The table writes its words in upper case. */
    if (!beginsWithNoCase(p, word) || isAsciiAlnum(p[len])) continue;
    *cursor = p + len;
    logWrite("%s ", word);
    /* NONE and ALL are the first two words; either ends the list. */
    if (ends && g < 2) *ends = 1;
    return GroupTable[g].mask;
  }
  if (!isAsciiAlnum(*p) && *p) p++;   /* never stand still on a separator */
  while (isAsciiAlnum(*p)) p++;
  *cursor = p;
  return 0;
}

static void applyGroupMask(uint32_t mask) {
  if (mask & kEngineWordBits) Cfg.activeGroups &= ~kEngineBits;
  Cfg.activeGroups |= mask;
  if (Cfg.logVmcp) Cfg.activeGroups |= kLogVmcpGroup;
}

void readSetsKey(const char* section, int32_t, const char*, const char* value, int first) {
  if (first) Cfg.activeGroups = kFirstSectionGroups;
  uint32_t startMask = Cfg.activeGroups;
  int unknownWords = 0;
  logWrite("CFG: Sets=");
  const char* p = value;
  for (;;) {
    while (*p && !isAsciiAlnum(*p)) p++;
    if (!*p) break;
    int ends = 0;
    uint32_t mask = parseGroupWord(&p, &ends);
    if (mask == 0 && !ends) unknownWords++;
    applyGroupMask(mask);
    if (ends) {
      if (mask == 0) Cfg.activeGroups = startMask;   /* NONE drops the words before it */
      break;
    }
  }
  logWrite("\r\n");
  if (unknownWords) {
    observeKey(section, kSetsKey, value, KeyNote::WordsSkipped,
               "words that are not group names were skipped");
  } else {
    observeKey(section, kSetsKey, value, KeyNote::Applied, nullptr);
  }
}

/* ---- simulator-variable keys and their scales --------------------------- */

/* "*n" or "/n" at p: the number after the operator. */
static void setScaleFactor(ValueDef& r, const char* p) {
  int32_t n = parseNumber(p + 1);
  if (*p == '*') {
    r.scaleMul = n;
  } else {
    r.scaleDiv = n;
  }
}

/* What became of a scale, for the configuration check. */
struct ScaleNote {
  KeyNote note;
  const char* reason;
};
static constexpr ScaleNote kScaleTaken = {KeyNote::Applied, nullptr};
static constexpr ScaleNote kScaleSaturated = {KeyNote::NumberSaturated,
                                              "a number beyond the 32-bit range reads as its limit"};

/* The factor form: "*f", "/d" or "*f,/d".  The factor's sign and a zero
** factor or divisor are not used (scaleRecord), so *0 and /0 alone leave
** the built-in factor and divisor in place. */
static ScaleNote parseFactorScale(ValueDef& r, const char* p, const char* comma) {
  r.scaleRange = 0;
  r.scaleMul = 0;
  r.scaleDiv = 0;
  setScaleFactor(r, p);
  bool saturated = numberSaturates(p + 1);
  bool partIgnored = false;
  if (comma) {
    const char* q = skipBlanks(comma + 1);
    if (*q == '*' || *q == '/') {
      setScaleFactor(r, q);
      saturated = saturated || numberSaturates(q + 1);
    } else {
      partIgnored = true;
    }
  }
  if (r.scaleMul == 0 && r.scaleDiv == 0) {
    return {KeyNote::ScaleIgnored, "no factor or divisor other than 0: the built-in ones stay"};
  }
  if (saturated) return kScaleSaturated;
  if (r.scaleMul < 0) return {KeyNote::SignIgnored, "the factor's sign is dropped"};
  if (partIgnored) return {KeyNote::PartIgnored, "after the comma neither *n nor /n: that part is not read"};
  return kScaleTaken;
}

/* The scale after "scale": a factor form ("*3,/2") or a range form
** ("steps,low,high"). */
static ScaleNote parseScale(ValueDef& r, const char* p) {
  const char* comma = std::strchr(p, ',');
  if (*p == '*' || *p == '/') return parseFactorScale(r, p, comma);
  /* Fields the value does not give keep what they held: the low and high
  ** bounds of a rejected range then serve as a factor and divisor. */
  r.scaleRange = parseNumber(p);
  bool saturated = numberSaturates(p);
  if (comma) {
    r.scaleMul = parseNumber(comma + 1);
    saturated = saturated || numberSaturates(comma + 1);
    const char* second = std::strchr(comma + 1, ',');
    if (second) {
      r.scaleDiv = parseNumber(second + 1);
      saturated = saturated || numberSaturates(second + 1);
    }
  }
  if (r.scaleRange > 0 && r.scaleMul < r.scaleDiv) {
    return saturated ? kScaleSaturated : kScaleTaken;
  }
  bool askedForRange = r.scaleRange != 0 || comma;
  const char* reason = r.scaleRange > 0
                           ? "range rejected: low bound not below high bound"
                           : "range rejected: step count not above 0";
  r.scaleRange = 0;
  if (!askedForRange) return {KeyNote::ScaleIgnored, "neither *n, /n nor steps,low,high"};
  if (r.scaleMul == 0 && r.scaleDiv == 0) return {KeyNote::ScaleIgnored, reason};
  return {KeyNote::RangeRejected, reason};
}

void readVariableKey(const char* section, int32_t tokenId, const char* name, const char* value,
                     int) {
  const char* p = skipBlanks(value);
  bool scaled = beginsWithNoCase(p, "SCALE");
  uint32_t mode = (scaled || parseNumber(value) != 0) ? kGroupOwnKey : kModeOff;
  int index = findValueDef(mode, static_cast<uint32_t>(tokenId));
  if (index == 0) {
    observeKey(section, name, value, KeyNote::NoValueDefinition,
               "no value definition for this variable");
    return;
  }
  logEcho(name, value);
  ScaleNote note = kScaleTaken;
  if (scaled) note = parseScale(ValueDefTable[index - 1], skipBlanks(p + 5));
  observeKey(section, name, value, note.note, note.reason);
}

/* ---- start-up passes ----------------------------------------------------- */

/* What an active record needs: the tokens to enable, in order, either as
** dependency (the first record that is sent) or as internal record (the
** first record with a negative EPIC number). */
struct Dependency {
  uint16_t token = 0;
  uint32_t mode = 0;
  uint16_t needs[6] = {};   /* 0 ends a shorter list */
};

static constexpr uint32_t kDep = kGroupDependency;
static constexpr uint32_t kInt = kModeInternal;

static constexpr Dependency kDependencies[] = {
    {16, kDep, {18}},   /* ADF frequency and its extended part */
    {18, kDep, {16}},
    {22, kDep, {20}},   /* ADF card: blanked without signal */
    {25, kDep, {49}},   /* NAV1 radial, DME1: blanked without VOR1 signal */
    {31, kDep, {49}},
    {32, kDep, {49}},
    {28, kDep, {58}},   /* the same for NAV2 and DME2 */
    {35, kDep, {58}},
    {36, kDep, {58}},
    {135, kInt, {136}},   /* N1 and N2 of each engine go together */
    {136, kInt, {135}},
    {170, kInt, {171}},
    {171, kInt, {170}},
    {205, kInt, {206}},
    {206, kInt, {205}},
    {240, kInt, {241}},
    {241, kInt, {240}},
    {292, kDep, {292, 294, 296}},   /* left tank capacities add up */
    {294, kDep, {292, 294, 296}},
    {296, kDep, {292, 294, 296}},
    {298, kDep, {298, 300, 302}},   /* right tank capacities add up */
    {300, kDep, {298, 300, 302}},
    {302, kDep, {298, 300, 302}},
};

/* The computed values (catalog/computed.h): each needs the variables it
** reads and those its row names besides; engine values read internal rows. */
static constexpr int kNeedSlots = sizeof(Dependency::needs) / sizeof(uint16_t);

struct ComputedDependencies {
  Dependency rows[kComputedCount];
  bool fit = true;   /* every list within the needs of a Dependency */

  constexpr ComputedDependencies() : rows() {
    for (int c = 0; c < kComputedCount; c++) {
      const ComputedValue& v = kComputedValues[c];
      Dependency& d = rows[c];
      d.token = v.token;
      d.mode = v.internalInputs ? kInt : kDep;
      int n = 0;
      for (uint16_t t : v.reads) add(d, n, t);
      for (uint16_t t : v.needs) add(d, n, t);
    }
  }
  constexpr void add(Dependency& d, int& n, uint16_t token) {
    if (token == 0) return;
    if (n == kNeedSlots) {
      fit = false;
      return;
    }
    d.needs[n++] = token;
  }
};
static constexpr ComputedDependencies kComputedDependencies{};
static_assert(kComputedDependencies.fit, "a computed value needs at most 6 variables");

static const Dependency* findDependency(uint32_t token) {
  for (const Dependency& d : kDependencies) {
    if (d.token == token) return &d;
  }
  for (const Dependency& d : kComputedDependencies.rows) {
    if (d.token == token) return &d;
  }
  return nullptr;
}

static void enableNeeds(const Dependency& d) {
  for (uint16_t need : d.needs) {
    if (need == 0) break;
    findValueDef(d.mode, need);
  }
}

/* Records enabled here are looked at in turn when they lie further down
** the table, so their own needs are enabled too. */
void dependencyPass() {
  for (int i = 1; isRecord(i); i++) {
    if ((ValueDefTable[i].groups & Cfg.activeGroups) == 0) continue;
    const Dependency* d = findDependency(ValueDefTable[i].var.tokenId);
    if (d) enableNeeds(*d);
  }
}

/* Computed values (862 and above) have no simulator variable. */
void registrationPass() {
  for (int i = 0; isRecord(i); i++) {
    ValueDef& r = ValueDefTable[i];
    if ((r.groups & Cfg.activeGroups) == 0) continue;
    if (r.var.tokenId >= 1 && r.var.tokenId <= kLastSimToken) panelRegister(&r.var);
  }
}


}  // namespace tvx
