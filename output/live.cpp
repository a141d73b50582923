/*
** live.cpp: the module's side of the live page (live.h, live/page.h).
**
** The page is made at start through the OS layer and dropped at stop; in
** between, the notes here only store into it.  The counters that tell a
** reader a record is whole are kept here, in the module's own memory, and
** only written to the page: whatever another process writes into the page
** never reaches the module.
*/
#include "output/live.h"

#include <cstring>

#include "base/log.h"
#include "catalog/assignment.h"
#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "live/page.h"
#include "output/send.h"
#include "platform/os.h"

namespace tvx {

static_assert(live::kRecordCount >= static_cast<uint32_t>(kValueDefCount),
              "a page record for every table row");

constinit uint32_t* LiveReads = nullptr;
constinit uint32_t LiveCycleNumber = 0;

namespace {
/* Written by the value pass when there is no page, never read: a sink
** that spares the walk a test per row. */
uint32_t NoPageReads[kValueDefCount + 1];
}

uint32_t* liveReads() { return LiveReads ? LiveReads : NoPageReads; }

namespace {

struct Writer {
  live::Page* page = nullptr;
  uint32_t headerSeq = 0;
  uint32_t cycle = 0;
  uint32_t starts = 0;
  int lastSentRow = -1;     /* the row liveSent noted last, until liveHanded */
  bool failureLogged = false;
  uint32_t configSeq = 0;
  uint32_t recordSeq[kValueDefCount] = {};
  uint32_t inputSeq[live::kInputCount] = {};
  /* Rows whose number another source sends too: that reason stays. */
  bool sharesNumber[kValueDefCount] = {};
  /* The sections listed in the configuration part, as written there. */
  uint32_t sections = 0;
  uint32_t ignored = 0;
  char sectionNames[live::kConfigNames][live::kNameSize] = {};
  /* A host that unloads the module without stopping it, or a process that
  ** ends, leaves no page behind. */
  ~Writer() {
    if (page != nullptr) osPlatform().pageDrop(page, sizeof(live::Page));
  }
};
constinit Writer W;

/* Bounded copy of a text into a field of the page, NUL-terminated. */
void putText(char* field, uint32_t size, const char* text) {
  uint32_t n = 0;
  if (text != nullptr) {
    while (n + 1 < size && text[n] != 0) {
      field[n] = text[n];
      n++;
    }
  }
  std::memset(field + n, 0, size - n);
}

/* One part of the page changed under its counter: odd while written.  The
** counter's value is kept here, never read back from the page. */
template <typename Part, typename Change>
void changePart(Part& part, uint32_t& seq, Change change) {
  live::beginWrite(&part.seq, ++seq);
  change(part);
  live::endWrite(&part.seq, ++seq);
}

/* The header's changing fields. */
template <typename Change>
void changeHeader(Change change) {
  changePart(W.page->header, W.headerSeq, change);
}

template <typename Change>
void changeRecord(int row, Change change) {
  changePart(W.page->records[row], W.recordSeq[row], change);
}

uint32_t devicesOpen() {
  uint32_t bits = 0;
  for (int d = 0; d < kDeviceSlots; d++) {
    if (Epic.deviceHandles[d] >= 0) bits |= 1u << d;
  }
  return bits;
}

bool anyDeviceOpen() {
  for (int d = 0; d < kDeviceSlots; d++) {
    if (Epic.deviceHandles[d] >= 0) return true;
  }
  return false;
}

bool reachesCard(const ValueDef& r) {
  return (r.kind == kKindPh || r.kind == kKindQp) && r.epicNumber >= 0;
}

/* Why an active record that is not sent now stays so, as the row's
** configuration says; kReasonNone when it is to be sent. */
uint8_t standingReason(int row) {
  const uint32_t groups = Choices.row[row].groups;
  if ((groups & Cfg.activeGroups & ~kGroupDependency) != 0) return live::kReasonNone;
  if ((groups & Cfg.activeGroups) != 0) return live::kReasonDependency;
  return live::kReasonNotActive;
}

void fillHeader(uint32_t pid) {
  live::Header& h = W.page->header;
  std::memcpy(h.magic, live::kMagic, sizeof h.magic);
  h.version = live::kVersion;
  h.totalSize = sizeof(live::Page);
  h.headerSize = sizeof(live::Header);
  h.recordSize = sizeof(live::Record);
  h.recordCount = live::kRecordCount;
  h.inputSize = sizeof(live::Input);
  h.inputCount = live::kInputCount;
  h.ringSlotSize = sizeof(live::RingSlot);
  h.ringSlotCount = live::kRingSlots;
  h.pid = pid;
  h.recordsOffset = offsetof(live::Page, records);
  h.inputsOffset = offsetof(live::Page, inputs);
  h.configOffset = offsetof(live::Page, config);
  h.ringOffset = offsetof(live::Page, ring);
  h.lastReadOffset = offsetof(live::Page, lastRead);
}

}  // namespace

void liveOpen() {
  W.starts++;
  if (W.page != nullptr) return;
  uint32_t pid = 0;
  W.page = static_cast<live::Page*>(os().pageMake(sizeof(live::Page), &pid));
  if (W.page == nullptr) return;
  W.headerSeq = 0;
  W.cycle = 0;
  LiveCycleNumber = 0;
  W.configSeq = 0;
  std::memset(W.recordSeq, 0, sizeof W.recordSeq);
  std::memset(W.inputSeq, 0, sizeof W.inputSeq);
  fillHeader(pid);
  LiveReads = W.page->lastRead;
}

void liveStarted() {
  if (W.page == nullptr) {
    if (!W.failureLogged && logIsOpen()) {
      logWrite("Live page: cannot be made, the module runs without it\r\n");
    }
    W.failureLogged = true;
    return;
  }
  changeHeader([](live::Header& h) {
    h.state = live::kStateRunning;
    h.starts = W.starts;
    h.devicesOpen = devicesOpen();
  });
}

/* ---- the configuration part ------------------------------------------------
** The reader shows every key it looks at to one observer; the configuration
** check takes that place when it runs, and the page then does without. */
namespace {

template <typename Change>
void changeConfig(Change change) {
  changePart(W.page->config, W.configSeq, change);
}

bool sameText(const char* a, const char* b, uint32_t size) {
  for (uint32_t i = 0; i < size; i++) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void liveObserveKey(const char* section, const char* key, const char*, KeyNote note, const char*) {
  if (W.page == nullptr || section == nullptr) return;
  changeConfig([&](live::Config& c) {
    /* A section is listed once, when its first key is looked at. */
    bool listed = false;
    const uint32_t named = W.sections < live::kConfigNames ? W.sections : live::kConfigNames;
    for (uint32_t i = 0; i < named && !listed; i++) {
      listed = sameText(W.sectionNames[i], section, live::kNameSize);
    }
    if (!listed) {
      if (W.sections < live::kConfigNames) {
        putText(W.sectionNames[W.sections], live::kNameSize, section);
        putText(c.sections[W.sections], live::kNameSize, section);
      }
      c.sectionCount = ++W.sections;
    }
    if (!keyApplied(note) && key != nullptr) {
      if (W.ignored < live::kConfigNames) {
        char* at = c.ignored[W.ignored];
        uint32_t n = 0;
        for (const char* p = section; *p && n + 2 < live::kNameSize; p++) at[n++] = *p;
        at[n++] = '/';
        putText(at + n, live::kNameSize - n, key);
      }
      c.ignoredCount = ++W.ignored;
    }
  });
}

}  // namespace

void liveConfigBegin(const char* configPath) {
  if (W.page == nullptr) return;
  W.sections = 0;
  W.ignored = 0;
  changeConfig([&](live::Config& c) {
    c.sectionCount = 0;
    c.ignoredCount = 0;
    std::memset(c.sections, 0, sizeof c.sections);
    std::memset(c.ignored, 0, sizeof c.ignored);
    putText(c.path, sizeof c.path, configPath);
  });
  if (keyObserver == nullptr) keyObserver = liveObserveKey;
}

void liveDescribe() {
  if (W.page == nullptr) return;
  /* Which row sends each PH and QP number first: a later one shares it. */
  int16_t firstPh[256], firstQp[256];
  std::memset(firstPh, -1, sizeof firstPh);
  std::memset(firstQp, -1, sizeof firstQp);
  std::memset(W.sharesNumber, 0, sizeof W.sharesNumber);
  const ValueDef* const defs = Defs;
  for (int i = 0; i < kValueDefCount && defs[i].kind != kKindEnd; i++) {
    const ValueDef& r = defs[i];
    if (!reachesCard(r)) continue;
    const VarBlock& var = Vars.row[i];
    const uint8_t reason = standingReason(i);
    int32_t shared = -1;
    if (reason == live::kReasonNone) {
      int16_t* first = r.kind == kKindPh ? firstPh : firstQp;
      int16_t& owner = first[r.epicNumber & 0xFF];
      if (owner < 0) owner = static_cast<int16_t>(i);
      else shared = owner;
      W.sharesNumber[i] = shared >= 0;
    }
    changeRecord(i, [&](live::Record& rec) {
      rec.row = static_cast<uint16_t>(i);
      rec.kind = r.kind == kKindPh ? live::kRecordPh : live::kRecordQp;
      rec.token = var.tokenId;
      rec.epicNumber = r.epicNumber;
      std::memcpy(rec.raw, var.value, 8);
      std::memset(rec.sent, 0, sizeof rec.sent);
      rec.cycleSent = 0;
      rec.reasonCycle = W.cycle;
      rec.detailValue = 0;
      putText(rec.name, sizeof rec.name, var.tokenId != 0 ? tokenName(var.tokenId) : "");
      if (shared >= 0) {
        rec.reason = live::kReasonSharedNumber;
        rec.detailValue = static_cast<uint32_t>(shared);
        putText(rec.detail, sizeof rec.detail, "another row sends this number");
      } else if (reason == live::kReasonNotActive) {
        rec.reason = reason;
        putText(rec.detail, sizeof rec.detail,
                Choices.row[i].groups == 0 ? "switched off by a key" : "its group is not in Sets");
      } else {
        rec.reason = reason == live::kReasonNone ? uint8_t{live::kReasonNeverSent} : reason;
        putText(rec.detail, sizeof rec.detail, "");
      }
    });
  }
  /* The KOVREL_READ_nn slots send PH numbers of their own. */
  for (int n = 0; n < kHostReadSlots; n++) {
    const uint32_t target = Assign.hostReadSlots[n].target;
    if (target == 0) continue;
    int16_t owner = firstPh[(target - 1) & 0xFF];
    if (owner < 0) continue;
    W.sharesNumber[owner] = true;
    changeRecord(owner, [&](live::Record& rec) {
      rec.reason = live::kReasonSharedNumber;
      rec.detailValue = static_cast<uint32_t>(kValueDefCount + n);
      putText(rec.detail, sizeof rec.detail, "a KOVREL_READ slot sends this number");
    });
  }
}

void liveCycle() {
  if (W.page == nullptr) return;
  W.cycle++;
  LiveCycleNumber = W.cycle;
  changeHeader([](live::Header& h) {
    h.cycle = W.cycle;
    h.devicesOpen = devicesOpen();
  });
}

void liveSent(int row, uint32_t bytes) {
  if (W.page == nullptr || row < 0 || row >= kValueDefCount) return;
  W.lastSentRow = row;
  const ValueDef& r = Defs[row];
  /* A display gated on a weak radio signal goes out with blank digits. */
  int32_t signal = r.gate < 0 && r.gate >= -3 ? Shared.radioSignal[-r.gate - 1] : 50;
  changeRecord(row, [&](live::Record& rec) {
    std::memcpy(rec.raw, Vars.row[row].value, 8);
    for (int b = 0; b < 4; b++) rec.sent[b] = static_cast<uint8_t>(bytes >> (8 * b));
    rec.cycleSent = W.cycle;
    rec.reasonCycle = W.cycle;
    if (signal < 50) {
      rec.reason = live::kReasonBlanked;
      rec.detailValue = static_cast<uint32_t>(signal);
    } else if (W.sharesNumber[row]) {
      rec.reason = live::kReasonSharedNumber;
    } else {
      /* Queued, but no card device takes it. */
      rec.reason = anyDeviceOpen() ? live::kReasonNone : live::kReasonNoDevice;
    }
  });
}

void liveHanded(int row) {
  if (W.page == nullptr || row < 0 || row >= kValueDefCount) return;
  const bool sent = W.lastSentRow == row;
  W.lastSentRow = -1;
  if (sent) return;
  if (!reachesCard(Defs[row])) return;
  uint8_t reason = standingReason(row);
  if (reason == live::kReasonNone) reason = anyDeviceOpen() ? live::kReasonUnchanged : live::kReasonNoDevice;
  changeRecord(row, [&](live::Record& rec) {
    std::memcpy(rec.raw, Vars.row[row].value, 8);
    rec.reasonCycle = W.cycle;
    rec.reason = W.sharesNumber[row] ? uint8_t{live::kReasonSharedNumber} : reason;
  });
}

void liveButtons(const uint32_t current[], const uint32_t changes[]) {
  if (W.page == nullptr) return;
  for (uint32_t j = 0; j < live::kInputJoysticks && j < static_cast<uint32_t>(kJoystickCount); j++) {
    if (changes[j] == 0) continue;
    /* The first row assigned to a button that changed. */
    const ButtonDef* fired = nullptr;
    for (int i = 0; ButtonActionTable[i].name && !fired; i++) {
      const ButtonDef& row = ButtonActionTable[i];
      const int32_t assignment = Assign.buttonAssignments[i];
      if (assignment <= 0 || row.code < 0 || buttonJoystick(assignment) != j) continue;
      if (changes[j] & (1u << buttonOfJoystick(assignment))) fired = &row;
    }
    changePart(W.page->inputs[j], W.inputSeq[j], [&](live::Input& in) {
      in.kind = live::kInputButtons;
      in.index = static_cast<uint16_t>(j);
      in.value = current[j];
      in.cycle = W.cycle;
      in.assigned = fired != nullptr;
      putText(in.action, sizeof in.action, fired ? fired->name : "not assigned");
      putText(in.key, sizeof in.key, fired ? fired->name : "");
      putText(in.section, sizeof in.section, "");
    });
  }
}

void liveClose() {
  if (keyObserver == liveObserveKey) keyObserver = nullptr;
  if (W.page == nullptr) return;
  changeHeader([](live::Header& h) {
    h.state = live::kStateStopped;
    h.devicesOpen = 0;
  });
  LiveReads = nullptr;
  os().pageDrop(W.page, sizeof(live::Page));
  W.page = nullptr;
}

void liveResetState() {
  liveClose();
  W = Writer{};
  LiveCycleNumber = 0;
}

}  // namespace tvx
