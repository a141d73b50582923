/*
** cycle.cpp: the work of one host cycle.
**
** The host's cycle is the module's only clock.  Each cycle sends what is
** still queued, follows the Varnel MCP mode word, lets the buttons and axes
** act, then walks the active records of the value-definition table, in
** table order: a record that is due is read (from the simulator, from a
** host word in Varnel MCP mode, or computed), and handed to the value
** sender when it changed.  Which records are active and how each is read
** is planned once per configuration, not looked up in every cycle.  Then the
** KOVREL_READ_nn slots go out when their payload changed, the "first set of
** values sent" milestone is signalled ten cycles after a full resend, and
** what was queued is flushed.
**
** A full resend (Frame.resendAll) lasts exactly one value pass: every active
** record is read and sent whatever its schedule or change state.
**
** A slow card gets only so much of a call's time (epic.h, openCardBudget).
** What it had no time for is owed: a record refused or taken back is read
** again and sent in a later cycle with its newest value, a record of a full
** resend as the full resend would have sent it; a KOVREL_READ_nn slot goes
** out again, and so do the panel identification and the milestones.  The
** sends of the next cycle begin where the card's time ran out and wrap
** around, so that whatever waited longest goes first and no record waits
** for ever behind others that change in every cycle.
*/
#include "frame/cycle.h"

#include <cstring>

#include "base/log.h"
#include "catalog/catalog.h"
#include "catalog/formats.h"
#include "catalog/milestones.h"
#include "config/assign.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/module.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "output/compute.h"
#include "output/hostread.h"
#include "output/live.h"
#include "output/send.h"

namespace tvx {

namespace {

constexpr int32_t kVmcpOnCode = 254;
constexpr int32_t kVmcpOffCode = 255;
constexpr int kFirstSetCycles = 10;

/* ---- what the card had no time for ---------------------------------------
** The records that send to the card and the KOVREL_READ_nn slots form one
** sequence, in the order a cycle sends them: a record by its table row, slot
** n at kValueDefCount + n.  A record's origin in the output buffer is its
** position with the flags it is owed with should the card have no time for
** it. */
enum Owed : uint8_t {
  kOwed = 1,          /* read it in the next cycle, schedule or not; send it when changed */
  kOwedAgain = 2,     /* send it as a full resend would: the card may not have what it holds */
  kOwedFirstSet = 4,  /* left over from a full resend: the first set is not out yet */
};
constexpr uint8_t kFullResend = kOwedAgain | kOwedFirstSet;
constexpr uint32_t kSequenceLength = kValueDefCount + kHostReadSlots;
constexpr uint32_t kNoPosition = kSequenceLength;
constexpr int kOriginFlagShift = 11;
constexpr uint32_t kPositionMask = (1u << kOriginFlagShift) - 1;
static_assert(kSequenceLength <= kPositionMask, "positions leave the flags free");
static_assert(((kOwed | kFullResend) << kOriginFlagShift | kPositionMask) < kNoOrigin,
              "no origin is mistaken for none");

struct Backlog {
  uint8_t rows[kValueDefCount] = {};      /* Owed flags by table row */
  int rowsOwed = 0;                       /* rows with any flag */
  int firstSetOwed = 0;                   /* rows with kOwedFirstSet */
  uint32_t cursor = 0;                    /* where this cycle's sends begin */
  uint32_t firstRefused = kNoPosition;    /* in this cycle */
  bool panelIdOwed = false;
  uint8_t milestonesOwed = 0;             /* bit qp - kQpInstallDone */
};
constinit Backlog Behind;

RecordOrigin originOf(uint32_t position, uint8_t flags) {
  return static_cast<RecordOrigin>(position | static_cast<uint32_t>(flags) << kOriginFlagShift);
}

void owe(int row, uint8_t flags) {
  uint8_t& owed = Behind.rows[row];
  if (owed == 0) Behind.rowsOwed++;
  if ((flags & kOwedFirstSet) && !(owed & kOwedFirstSet)) Behind.firstSetOwed++;
  owed = static_cast<uint8_t>(owed | flags);
}

void settle(int row) {
  uint8_t& owed = Behind.rows[row];
  if (owed == 0) return;
  Behind.rowsOwed--;
  if (owed & kOwedFirstSet) Behind.firstSetOwed--;
  owed = 0;
}

/* A record or slot refused in this cycle: the first one is where the next
** cycle's sends begin, unless records taken back came before it. */
void refusedAt(uint32_t position) {
  if (Behind.firstRefused == kNoPosition) Behind.firstRefused = position;
}

/* The records the card had no time for in this cycle become owed, and the
** next cycle begins with the first of them (or of those refused). */
void takeBackPutOff() {
  RecordOrigin back[kOutputRecords];
  uint32_t n = takeCardPutOff(back);
  uint32_t next = Behind.firstRefused;
  bool first = true;
  for (uint32_t i = 0; i < n; i++) {
    if (back[i] == kNoOrigin) continue;
    uint32_t position = back[i] & kPositionMask;
    uint8_t flags = static_cast<uint8_t>(back[i] >> kOriginFlagShift);
    if (first) next = position;
    first = false;
    if (position < static_cast<uint32_t>(kValueDefCount)) {
      /* Its change state already says "sent". */
      owe(static_cast<int>(position), kOwed | kOwedAgain | flags);
    } else if (position < kSequenceLength) {
      Assign.hostReadSlots[position - kValueDefCount].sentOnce = 0;
    }
  }
  Behind.cursor = next == kNoPosition ? 0 : next;
  Behind.firstRefused = kNoPosition;
}

/* ---- milestones and the panel identification -------------------------- */
const MilestoneLine* milestoneLine(int32_t qp) {
  for (const MilestoneLine& m : kMilestoneLines) {
    if (m.qp == qp) return &m;
  }
  return nullptr;
}

uint8_t milestoneBit(int32_t qp) {
  return static_cast<uint8_t>(1u << ((qp - kQpInstallDone) & 7));
}

/* The code the panel identification carries after a Resend: the configured
** id, or the mode code when there is none. */
int32_t panelIdCode() {
  return Cfg.panelId >= 0 ? -1 : Frame.vmcpMode >= 0 ? kVmcpOffCode : kVmcpOnCode;
}

void sendPanelIdOrOwe(int32_t code) { Behind.panelIdOwed = !SendPanelId(code); }

/* What earlier calls had no time for goes before anything new: the
** milestones in the order they are reached, then the panel identification,
** with the code it carries now. */
void sendOwed() {
  static constexpr int32_t kOrder[] = {kQpInstallDone, kQpInitDone, kQpFirstSetSent};
  for (int32_t qp : kOrder) {
    if (Behind.milestonesOwed & milestoneBit(qp)) sendMilestone(qp);
  }
  if (Behind.panelIdOwed) sendPanelIdOrOwe(panelIdCode());
}

/* ---- the Varnel MCP mode (switchVmcpMode) ---------------------------------
** Returns the mode code noted (254 on, 255 off), or 0 when nothing
** switched. */
int32_t switchVmcpMode() {
  if (Frame.vmcpMode == 0) return 0;
  uint16_t word = offsetWord(kOffsetVmcpMode);
  int32_t code = 0;
  if (word != 0 && Frame.vmcpMode > 0) {
    Frame.vmcpMode = -1;
    code = kVmcpOnCode;
  } else if (word == 0 && Frame.vmcpMode < 0) {
    Frame.vmcpMode = 1;
    code = kVmcpOffCode;
  }
  if (code == 0) return 0;
  Frame.resendAll = 1;
  if (Cfg.panelId < 0) sendPanelIdOrOwe(code);
  if (logIsOpen()) {
    logSeparator();
    logWrite("CFG: Varnel MCP mode %s\r\n", code == kVmcpOnCode ? "enabled" : "disabled");
  }
  return code;
}

/* ---- buttons and the Resend action (scanButtonsStep) ------------------- */
void scanButtonsStep(int32_t modeCode) {
  if (!Assign.buttonsInUse && !(logIsOpen() && Cfg.logButtons)) return;
  if (!ScanButtons() || Frame.resendAll) return;
  Frame.resendAll = 1;
  if (Cfg.log) logStamped("Resend button used: Re-sending all!\r\n");
  /* The panel learns that everything comes again: its configured id, or
  ** the mode code when it has none (unless the mode switch just sent it). */
  if (modeCode != 0 && Cfg.panelId < 0) return;
  sendPanelIdOrOwe(panelIdCode());
}

/* ---- axes (pollAxes) --------------------------------------------------- */
void pollAxes() {
  if (!Assign.axesInUse && !Assign.axisEventsInUse) return;
  if (Cfg.axisReads <= 0) readEpicEvents();
  if (Assign.axisEventsInUse) ReadAxisEvents();
  if (Assign.axesInUse) ReadAxisActions();
}

/* ---- the value pass -------------------------------------------------------
** Which records are active, and how each is read, follows from the
** configuration alone, so it is worked out once (buildCyclePlan) instead of
** in every cycle for each of the ~900 rows.  A cycle in which nothing
** changed is then little more than a refresh and an 8-byte comparison per
** active record.
**
** The plan is a list of the active heads in table order, each its row
** number with the marks below, so that walking it costs next to nothing.  Most heads need only a refresh through the panel function
** table and a comparison.  A head marked kStill has nothing to read (no
** variable) and only needs the comparison.  A head marked kInvolved needs
** more (a computed value, a host word, a substitute, continuations, an
** identity text whose characters are compared too); its details are in
** the plan's heads.  How a head with a host word is read depends on the
** VMCP mode, which changes at run time, so there are two lists, one for
** each mode.  A record's value is in its variable block (config/valuedefs.h),
** what was last sent and its schedule in its run state (output/send.h). */

/* How a record's value is brought up to date. */
enum Read : uint8_t {
  kReadNothing,         /* no variable: the value stays as it is */
  kReadVariable,        /* through the panel function table */
  kReadSubstituted,     /* the same, then its substitute host word instead */
  kReadComputed,        /* ComputeValue, when triggered */
  kReadHostWord,        /* the panel's host word, decoded */
};

constexpr uint32_t kInvolved = 0x80000000u;
constexpr uint32_t kStill = 0x40000000u;
constexpr uint32_t kMarks = kInvolved | kStill;
constexpr uint32_t kRowMask = ~kMarks;
static_assert(kValueDefCount < kStill, "row numbers leave the marks free");

/* How one active head and its continuations are read. */
struct HeadPlan {
  uint16_t end;             /* one past its last continuation */
  uint8_t simRead;          /* how the head is read ... */
  uint8_t hostRead;         /* ... and how while the host words decide */
  bool hasHostWord;         /* the host words decide for it in VMCP mode */
  bool text;                /* an identity text: its characters change at one address */
  ComputeTrigger trigger;   /* of kReadComputed */
};

/* The plan of one configuration; empty (not built) at load. */
struct CyclePlan {
  uint32_t fromSimulator[kValueDefCount] = {};   /* VMCP mode off */
  uint32_t fromHost[kValueDefCount] = {};        /* VMCP mode on */
  int length = 0;
  bool built = false;
  HeadPlan heads[kValueDefCount] = {};           /* by row, for active heads */
  /* How each continuation record is read (kReadNothing or a variable). */
  uint8_t continuationRead[kValueDefCount + 1] = {};
  /* Each active head's scanPeriod, by row: the schedule test of every
  ** cycle reads these four bytes, not a whole definition's cache line. */
  int32_t scanPeriod[kValueDefCount] = {};
};
constinit CyclePlan Plan;

uint8_t variableRead(const ValueDef& r) {
  if (r.tokenId == 0) return kReadNothing;
  return r.substituteOffset != 0 ? kReadSubstituted : kReadVariable;
}

void planHead(int i) {
  const ValueDef& r = Defs[i];
  HeadPlan& h = Plan.heads[i];
  int j = i + 1;
  for (; j <= kValueDefCount && Defs[j].kind == kKindContinuation; j++) {
    Plan.continuationRead[j] = variableRead(Defs[j]);
  }
  h.end = static_cast<uint16_t>(j);
  Plan.scanPeriod[i] = r.scanPeriod;
  h.trigger = ComputeTrigger{};
  bool computed = computeTrigger(i, &h.trigger);
  h.simRead = computed ? uint8_t{kReadComputed} : variableRead(r);
  h.hasHostWord = hasHostWord(r);
  h.text = r.kind == kKindPh && r.format == kFormatIdentity;
  /* A matched host word is only decoded, whatever the record's format. */
  h.hostRead = r.hostMatch == 0 && computed ? kReadComputed : kReadHostWord;
  uint32_t row = static_cast<uint32_t>(i);
  uint32_t mark = kInvolved;
  bool plain = h.end == i + 1 && !h.text;
  if (plain && h.simRead == kReadVariable) mark = 0;
  if (plain && h.simRead == kReadNothing) mark = kStill;
  Plan.fromSimulator[Plan.length] = row | mark;
  Plan.fromHost[Plan.length] = row | (h.hasHostWord ? kInvolved : mark);
  Plan.length++;
}

/* The read schedule: a record is read every scanPeriod cycles, or every
** MaxScanFrequency cycles when that comes sooner; scanPeriod 0 only in a
** full pass. */
inline bool scheduleDue(int i, int32_t maxScan) {
  const int32_t period = Plan.scanPeriod[i];
  if (period == 0) return false;
  int32_t& count = Runs.row[i].scanCount;
  int64_t c = count;
  bool due = c == period || c + 1 >= maxScan;
  int32_t next = due ? 0 : static_cast<int32_t>(static_cast<uint32_t>(c + 1));
  /* Most records are due in every cycle and stay at 0: not writing them
  ** again keeps their cache lines clean. */
  if (next != c) count = next;
  return due;
}

/* Two of the panel's words say by a flag bit that they hold no value. */
bool hostWordUnavailable(uint16_t offset) {
  uint8_t flags = offsetByte(kOffsetVmcpFlags);
  if (offset == 0x04E6) return (flags & 0x01) != 0;
  if (offset == 0x04E0 || offset == 0x04E8) return (flags & 0x02) != 0;
  return false;
}

/* The panel's 16-bit word for r, scaled and masked as the record says; the
** no-value word (kNoValueWord) is left as it is. */
void decodeHostWord(int i) {
  const ValueDef& r = Defs[i];
  uint16_t word = offsetWord(r.hostOffset & ~1u);
  uint32_t v = r.format == kFormatSignedNumber
                   ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word)))
                   : word;
  if (hostWordUnavailable(r.hostOffset)) v = kNoValueWord;
  if ((v & kNoValueWord) != kNoValueWord) {
    if (r.hostMul != 0) v *= r.hostMul;
    if (r.hostDiv > 0) {
      uint32_t div = static_cast<uint32_t>(r.hostDiv);
      v = (v + div / 2) / div;
    } else if (r.hostDiv < 0) {
      int shift = -r.hostDiv;
      v = shift < 32 ? v >> shift : 0;
    }
    if (r.hostMask != 0) v &= r.hostMask;
    if (r.hostMatch != 0) v = v == r.hostMatch ? 1 : 0;
  }
  Runs.row[i].hostValue = v;
}

bool valueChanged(int i) { return std::memcmp(Vars.row[i].value, Runs.row[i].lastValue, 8) != 0; }

/* What stays the same for a whole pass. */
struct Pass {
  bool hostMode;            /* VMCP mode is on: the host words decide */
  int32_t maxScan;          /* MaxScanFrequency */
  PanelFn refresh;          /* the panel's refresh entry, found once */
  const uint8_t* primary;   /* the primary data area, found once */
  const ValueDef* defs;     /* Defs, found once */
};

/* Stands in for a panel table without a refresh entry, so that the pass
** need not test for one at every record. */
void TVX_PANELCALL refreshNothing(void*) {}

void readVariable(int i, uint8_t how, const Pass& p) {
  if (how == kReadNothing) return;
  VarBlock& var = Vars.row[i];
  p.refresh(&var);
  if (how == kReadSubstituted) {
    const uint32_t offset = Defs[i].substituteOffset;
    setValueDouble(var.value, static_cast<uint16_t>(areaRead(p.primary, offset, 2)));
  }
}

/* The head row a plan step names. */
int headOf(uint32_t step) { return static_cast<int>(step & kRowMask); }

/* An involved head: read it and its continuations; true when the
** definition is to be sent.  ComputeValue would return at once when none
** of its trigger bits is set, so that common case is decided here. */
template <bool kResend>
[[gnu::noinline]] bool readDefinition(int i, const Pass& p) {
  const ValueDef& r = p.defs[i];
  const HeadPlan& h = Plan.heads[i];
  bool fromHost = p.hostMode && h.hasHostWord;
  uint8_t how = fromHost ? h.hostRead : h.simRead;
  switch (how) {
    case kReadComputed: {
      const ComputeTrigger& t = h.trigger;
      if (t.everyRead || (Shared.changeBits & t.bits)) {
        ComputeValue(i);
      }
      break;
    }
    case kReadHostWord:
      decodeHostWord(i);
      break;
    default:
      readVariable(i, how, p);
      break;
  }
  /* A continuation that changed sends the whole definition. */
  bool send = kResend;
  for (int j = i + 1; j < h.end; j++) {
    readVariable(j, Plan.continuationRead[j], p);
    if (!kResend && valueChanged(j)) send = true;
  }
  if (send) return true;
  if (fromHost) return Runs.row[i].hostValue != Runs.row[i].hostLastValue;
  return valueChanged(i) || (h.text && identityTextChanged(r));
}

/* Read head s (row i) as its plan says: true when the definition is to be
** sent. */
template <bool kResend>
[[gnu::always_inline]] inline bool readHead(uint32_t s, int i, PanelFn refresh,
                                            const Pass& p) {
  if (!(s & kMarks)) {
    refresh(&Vars.row[i]);
    return kResend || valueChanged(i);
  }
  if (s & kInvolved) return readDefinition<kResend>(i, p);
  return kResend || valueChanged(i);
}

/* Hand head r to the value sender: 1 when it queued a message.  A record
** the card has no time for now is owed, with the flags it was sent with.
** Out of line, like readDefinition, so that the walk below keeps its
** registers for the common case. */
[[gnu::noinline]] int sendHead(int row, uint8_t flags) {
  const uint32_t refused = cardRefusals();
  int sent = sendValue(row, Defs[row].kind, (flags & kOwedAgain) != 0,
                       originOf(static_cast<uint32_t>(row), flags));
  liveHanded(row);
  if (cardRefusals() != refused) {
    owe(row, kOwed | flags);
    refusedAt(static_cast<uint32_t>(row));
  }
  return sent ? 1 : 0;
}

/* A full pass (kResend) reads and sends every active record; any other
** reads the records that are due and sends what changed.  Out of line, so
** that the walk has the registers to itself. */
template <bool kResend>
[[gnu::noinline]] int valuePassOf(const uint32_t* plan, const Pass& p) {
  /* Copies the calls below cannot be thought to change. */
  const PanelFn refresh = p.refresh;
  const int32_t maxScan = p.maxScan;
  /* Each row read notes its cycle on the live page (as liveRead does),
  ** through locals: the globals would be loaded again after every refresh
  ** call, which the compiler cannot see through. */
  uint32_t* const reads = liveReads();
  const uint32_t cycle = LiveCycleNumber;
  int queued = 0;
  const uint32_t* const end = plan + Plan.length;
  for (const uint32_t* step = plan; step != end; ++step) {
    const uint32_t s = *step;
    const int i = headOf(s);
    if (!kResend && !scheduleDue(i, maxScan)) continue;
    reads[i] = cycle;
    if (readHead<kResend>(s, i, refresh, p)) queued += sendHead(i, kResend ? kFullResend : 0);
  }
  return queued;
}

/* The same over the steps [from, to) while records are owed: an owed
** record is read whatever its schedule, and one owed kOwedAgain is sent
** whether it changed or not. */
template <bool kResend>
[[gnu::noinline]] int owedPassOf(const uint32_t* from, const uint32_t* to, const Pass& p) {
  int queued = 0;
  for (const uint32_t* step = from; step != to; ++step) {
    const uint32_t s = *step;
    const int row = headOf(s);
    const uint8_t owed = Behind.rows[row];
    if (!kResend && owed == 0 && !scheduleDue(row, p.maxScan)) continue;
    liveRead(row);
    bool send = readHead<kResend>(s, row, p.refresh, p) || (owed & kOwedAgain);
    uint8_t flags = kResend ? kFullResend : static_cast<uint8_t>(owed & kFullResend);
    settle(row);
    if (send) queued += sendHead(row, flags);
  }
  return queued;
}

struct ValuePass {
  Pass p;
  const uint32_t* plan;
  bool behind;   /* records are owed, or the sends begin past the first */
};

ValuePass valuePassSetUp() {
  /* Only a cycle that no initialisation came before finds no plan. */
  if (!Plan.built) buildCyclePlan();
  /* None of this changes while the pass runs. */
  ValuePass v;
  v.p.hostMode = vmcpOn();
  v.p.maxScan = Cfg.maxScanFrequency;
  v.p.refresh = panelRefreshEntry();
  if (v.p.refresh == nullptr) v.p.refresh = refreshNothing;
  v.p.primary = hostPrimary();
  v.p.defs = Defs;
  v.plan = v.p.hostMode ? Plan.fromHost : Plan.fromSimulator;
  v.behind = Behind.rowsOwed != 0 || Behind.cursor != 0;
  return v;
}

/* The plan's steps from the first record at or after table row `row`. */
const uint32_t* stepAtRow(const uint32_t* plan, uint32_t row) {
  const uint32_t* step = plan;
  const uint32_t* const end = plan + Plan.length;
  while (step != end && static_cast<uint32_t>(headOf(*step)) < row) ++step;
  return step;
}

/* The value pass over the plan's records from table row `first` to row
** `last` (exclusive). */
int valuePass(const ValuePass& v, uint32_t first, uint32_t last) {
  if (first >= last) return 0;
  if (!v.behind) {
    /* Nothing owed: the sends begin at the first record, one range. */
    return Frame.resendAll ? valuePassOf<true>(v.plan, v.p) : valuePassOf<false>(v.plan, v.p);
  }
  const uint32_t* from = stepAtRow(v.plan, first);
  const uint32_t* to = stepAtRow(v.plan, last);
  return Frame.resendAll ? owedPassOf<true>(from, to, v.p) : owedPassOf<false>(from, to, v.p);
}

/* ---- KOVREL_READ_nn slots ---------------------------------------------- */
char valueTypeChar(uint8_t type) { return type == 1 ? 'F' : type == 2 ? 'D' : ' '; }

/* The slots [first, end).  A slot the card has no time for keeps its last
** payload sent, so it differs in the next cycle too. */
int hostReadPass(int first, int end) {
  int queued = 0;
  if (!Assign.hostReadsInUse || Host.readStateData == nullptr) return 0;
  for (int n = first; n < end; n++) {
    HostReadSlot& slot = Assign.hostReadSlots[n];
    if (slot.target == 0) continue;
    double orig;
    uint32_t payload = ReadHostSlot(n, &orig);
    if (slot.sentOnce && payload == slot.lastSent) continue;
    uint8_t d[4] = {static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8),
                    static_cast<uint8_t>(payload >> 16), static_cast<uint8_t>(payload >> 24)};
    int ph = static_cast<int>((slot.target - 1) & 0xFF);
    const uint32_t position = static_cast<uint32_t>(kValueDefCount + n);
    if (!queuePh(static_cast<uint8_t>(ph), d, originOf(position, 0), Cfg.log != 0)) {
      refusedAt(position);
      continue;
    }
    if (Cfg.log) {
      logStamped("PH%03d = %03u %03u, %05d [Hex %02X %02X, %02X %02X], orig %.2f, "
                 "KOVREL_READ_%d offset %04X %c%d\r\n",
                 ph, unsigned{d[0]}, unsigned{d[1]}, static_cast<int>(d[2] + 256 * d[3]),
                 unsigned{d[0]}, unsigned{d[1]}, unsigned{d[2]}, unsigned{d[3]}, orig, n,
                 unsigned{slot.offset}, valueTypeChar(slot.valueType), static_cast<int>(slot.size));
    }
    queued++;
    slot.sentOnce = 1;
    slot.lastSent = payload;
  }
  return queued;
}

/* ---- values and slots in the card's order (sendPass) ------------------------
** From the cursor on, round the sequence: with nothing owed, the whole
** value pass and then every slot. */
int sendPass() {
  ValuePass v = valuePassSetUp();
  const uint32_t rows = static_cast<uint32_t>(kValueDefCount);
  const uint32_t cursor = Behind.cursor < kSequenceLength ? Behind.cursor : 0;
  if (cursor <= rows) {
    int queued = valuePass(v, cursor, rows);
    queued += hostReadPass(0, kHostReadSlots);
    return queued + valuePass(v, 0, cursor);
  }
  const int slot = static_cast<int>(cursor - rows);
  int queued = hostReadPass(slot, kHostReadSlots);
  queued += valuePass(v, 0, rows);
  return queued + hostReadPass(0, slot);
}

/* ---- the first-set milestone (firstSetMilestone) --------------------------
** Counted from the cycle in which the last record of the full resend went
** out: a cycle that began with records of it still owed does not count. */
void firstSetMilestone(bool fullResendOwed) {
  if (Frame.firstSetCounter == 0) return;
  if (fullResendOwed) {
    Frame.firstSetCounter = 1;
    return;
  }
  if (++Frame.firstSetCounter <= kFirstSetCycles) return;
  Frame.firstSetCounter = 0;
  sendMilestone(kQpFirstSetSent);
}

}  // namespace

bool sendMilestone(int32_t qp) {
  /* It is the last record queued, so a flush that took anything back took
  ** it back too. */
  bool sent = queueQp(qp) && flushOutput();
  makeRoom(kOutputSize);   /* waits until the buffer has drained */
  if (!sent) {
    Behind.milestonesOwed = static_cast<uint8_t>(Behind.milestonesOwed | milestoneBit(qp));
    return false;
  }
  Behind.milestonesOwed = static_cast<uint8_t>(Behind.milestonesOwed & ~milestoneBit(qp));
  const MilestoneLine* line = milestoneLine(qp);
  if (line != nullptr && (line->always || Cfg.log)) logQp(qp, line->text);
  return true;
}

void refreshVariable(int index) {
  if (index < 0 || index > kValueDefCount) return;
  const ValueDef& r = Defs[index];
  VarBlock& var = Vars.row[index];
  panelRefresh(&var);
  if (r.substituteOffset != 0) setValueDouble(var.value, primaryWord(r.substituteOffset));
}

void RunCycle() {
  const bool fullResendOwed = Behind.firstSetOwed != 0;
  liveCycle();
  flushOutput();
  sendOwed();
  int32_t modeCode = switchVmcpMode();
  scanButtonsStep(modeCode);
  pollAxes();
  int queued = sendPass();
  firstSetMilestone(fullResendOwed);
  if (queued != 0) flushOutput();
  takeBackPutOff();
  if (Frame.resendAll) {
    Frame.firstSetCounter = 1;
    Frame.resendAll = 0;
  }
}

void buildCyclePlan() {
  Plan.length = 0;
  std::memset(Plan.continuationRead, kReadNothing, sizeof Plan.continuationRead);
  for (int i = 0; i < kValueDefCount && Defs[i].kind != kKindEnd; i++) {
    if (Defs[i].kind != kKindContinuation && (Choices.row[i].groups & Cfg.activeGroups)) {
      planHead(i);
    }
  }
  Plan.built = true;
  /* A new plan begins with a full resend: whatever records were owed go
  ** out with it, or are no longer active. */
  std::memset(Behind.rows, 0, sizeof Behind.rows);
  Behind.rowsOwed = 0;
  Behind.firstSetOwed = 0;
  Behind.cursor = 0;
}

/* Besides its plan and what the card still owes, the driver keeps nothing
** between cycles: the rest of its state lives in the records' run state
** and variable blocks, the slots and the frame's flags, which their owners
** reset. */
void cycleResetState() {
  Plan = CyclePlan{};
  Behind = Backlog{};
}

}  // namespace tvx
