/*
** page.h: the layout of the live page, the block of shared memory in which
** the running module shows what it does, for tarvex-monitor to read.
**
** Pure layout: fixed-width fields at fixed offsets, no OS call, nothing of
** the module's own types, so that the module and the monitor (another
** process, possibly of another word size) read the same bytes the same way.
** Every offset and size is asserted below.
**
** One writer (the module), any number of readers.  Nothing is locked: a
** record carries a sequence counter that is odd while the writer is in the
** middle of it.  The writer makes it odd, writes the fields, then makes it
** even with a release store; a reader reads the counter (acquire), copies the
** record, reads the counter again and keeps the copy only when both readings
** are the same even number.  The header has a counter of its own for its
** changing fields (state, cycle, devices).
**
** The module never reads the page back: what another process writes there
** cannot change what the module does.
*/
#pragma once
#include <cstddef>
#include <cstdint>

namespace tvx::live {

inline constexpr char kMagic[8] = {'T', 'V', 'X', 'L', 'I', 'V', 'E', '1'};
inline constexpr uint32_t kVersion = 1;

/* The POSIX object name and the Windows mapping name are these followed by
** the decimal process id. */
inline constexpr char kPosixNamePrefix[] = "/tarvex-live-";
inline constexpr char kWindowsNamePrefix[] = "Local\\tarvex-live-";

enum State : uint32_t {
  kStateStarting = 0,   /* the page is made, its tables not yet filled */
  kStateRunning = 1,
  kStateStopped = 2,
};

/* Why a record shows nothing new on the card now. */
enum Reason : uint8_t {
  kReasonNone = 0,          /* sent: the bytes shown are on their way */
  kReasonNotActive = 1,     /* its group is not in Sets, or a key switched it off */
  kReasonBlanked = 2,       /* sent blank: the radio signal it follows is below 50 */
  kReasonUnchanged = 3,     /* read, and the bytes equal those last sent */
  kReasonNotRead = 4,       /* its schedule did not read it in the cycle named */
  kReasonNoDevice = 5,      /* the card device is not open */
  kReasonSharedNumber = 6,  /* another record sends the same PH or QP number */
  kReasonDependency = 7,    /* read only for other records, never sent itself */
  kReasonNeverSent = 8,     /* active, but not sent since the start */
  kReasonCount,
};

/* Record kinds, as the card sees them. */
enum RecordKind : uint8_t {
  kRecordUnused = 0,
  kRecordPh = 1,
  kRecordQp = 2,
};

inline constexpr uint32_t kNameSize = 48;
inline constexpr uint32_t kDetailSize = 56;

/* One record of the value table that may reach the card, at the index of
** its table row. */
struct Record {
  uint32_t seq;            /* odd while being written */
  uint16_t row;            /* the value-table row */
  uint8_t kind;            /* RecordKind */
  uint8_t reason;          /* Reason */
  uint32_t token;          /* the simulator variable's token id, 0 for none */
  int32_t epicNumber;      /* the PH number, or the first QP number */
  uint8_t raw[8];          /* the value last read, as the simulator gave it */
  uint8_t sent[4];         /* PH: the four data bytes last sent; QP: byte 0 */
  uint32_t cycleSent;      /* the cycle they were sent in, 0 for never */
  uint32_t reasonCycle;    /* the cycle the reason was found in */
  uint32_t detailValue;    /* a number the reason names (the signal, the row) */
  char name[kNameSize];    /* the variable's name, NUL-terminated */
  char detail[kDetailSize];/* what the reason names in words: section and key */
};
static_assert(sizeof(Record) == 144, "a record is 144 bytes");
static_assert(offsetof(Record, raw) == 16, "raw value at 16");
static_assert(offsetof(Record, sent) == 24, "sent bytes at 24");
static_assert(offsetof(Record, name) == 40, "name at 40");
static_assert(offsetof(Record, detail) == 88, "detail at 88");

inline constexpr uint32_t kRecordCount = 1024;   /* at least the value table's rows */

/* One input: a joystick's button word, an axis reading or a card event,
** with what it did. */
enum InputKind : uint8_t {
  kInputUnused = 0,
  kInputButtons = 1,
  kInputAxis = 2,
  kInputCardEvent = 3,
};
struct Input {
  uint32_t seq;
  uint8_t kind;            /* InputKind */
  uint8_t assigned;        /* 0: nothing is assigned to it */
  uint16_t index;          /* joystick, axis or card device */
  uint32_t value;          /* the word, the reading or the event's code */
  uint32_t cycle;          /* when it was last received */
  char action[kNameSize];  /* what it triggered */
  char section[32];        /* where it was assigned */
  char key[32];
};
static_assert(sizeof(Input) == 128, "an input is 128 bytes");
/* Joystick j's button word at j; the axes after them, kInputAxesPerJoystick
** per joystick; the card events after those. */
inline constexpr uint32_t kInputJoysticks = 16;
inline constexpr uint32_t kInputAxesPerJoystick = 8;
inline constexpr uint32_t kInputFirstAxis = kInputJoysticks;
inline constexpr uint32_t kInputFirstEvent = kInputFirstAxis + kInputJoysticks * kInputAxesPerJoystick;
inline constexpr uint32_t kInputEvents = 32;
inline constexpr uint32_t kInputCount = kInputFirstEvent + kInputEvents;

/* The configuration as it was read. */
inline constexpr uint32_t kPathSize = 260;
inline constexpr uint32_t kConfigNames = 32;
struct Config {
  uint32_t seq;
  uint32_t sectionCount;   /* sections processed, of which the first kConfigNames named */
  uint32_t ignoredCount;   /* keys ignored, likewise */
  uint32_t reserved;
  char path[kPathSize];
  char sections[kConfigNames][kNameSize];
  char ignored[kConfigNames][kNameSize];   /* "section/key" */
};
static_assert(sizeof(Config) == 16 + 260 + 2 * 32 * 48, "the configuration part's size");

/* The ring: what one cycle read, enough to play it again.  Each entry is a
** list of items in data; a slot is written whole under its own counter. */
enum RingItem : uint8_t {
  kItemSimulator = 1,      /* row (u16), 8 value bytes */
  kItemHostOffset = 2,     /* offset (u16), size (u8), bytes */
  kItemButtons = 3,        /* joystick (u8), word (u32) */
  kItemAxis = 4,           /* joystick (u8), field (u8), reading (u32) */
  kItemCardEvent = 5,      /* device (u8), 8 event bytes */
  kItemDevice = 6,         /* device (u8), open (u8) */
};
inline constexpr uint32_t kRingSlotData = 4064;
struct RingSlot {
  uint32_t seq;
  uint32_t cycle;
  uint32_t used;           /* bytes of data in use */
  uint32_t dropped;        /* items that did not fit */
  uint8_t data[kRingSlotData];
};
static_assert(sizeof(RingSlot) == 4080, "a ring slot is 4080 bytes");
inline constexpr uint32_t kRingSlots = 16;

/* The header, at offset 0. */
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t totalSize;      /* sizeof(Page) */
  uint32_t headerSize;
  uint32_t recordSize;
  uint32_t recordCount;
  uint32_t inputSize;
  uint32_t inputCount;
  uint32_t ringSlotSize;
  uint32_t ringSlotCount;
  uint32_t pid;
  uint32_t recordsOffset;
  uint32_t inputsOffset;
  uint32_t configOffset;
  uint32_t ringOffset;
  uint32_t lastReadOffset;
  /* The changing part, under seq. */
  uint32_t seq;
  uint32_t state;          /* State */
  uint32_t cycle;          /* cycles run since the start */
  uint32_t devicesOpen;    /* bit n: card device n is open */
  uint32_t starts;         /* starts of the module in this process */
  uint8_t reserved[168];
};
static_assert(sizeof(Header) == 256, "the header is 256 bytes");
static_assert(offsetof(Header, seq) == 68, "the header's counter at 68");

struct Page {
  Header header;
  Record records[kRecordCount];
  /* The cycle in which each row was last read, by row: one aligned word
  ** each, stored whole, so it needs no counter. */
  uint32_t lastRead[kRecordCount];
  Input inputs[kInputCount];
  Config config;
  RingSlot ring[kRingSlots];
};
static_assert(offsetof(Page, records) == 256, "records after the header");
static_assert(offsetof(Page, lastRead) == 256 + 144 * kRecordCount, "the reads after the records");
static_assert(offsetof(Page, inputs) == offsetof(Page, lastRead) + 4 * kRecordCount,
              "inputs after the reads");
static_assert(offsetof(Page, config) == offsetof(Page, inputs) + 128 * kInputCount,
              "the configuration after the inputs");
static_assert(offsetof(Page, ring) % 4 == 0, "the ring aligned");
static_assert(sizeof(Page) == offsetof(Page, ring) + 4080 * kRingSlots, "nothing after the ring");
static_assert(sizeof(Page) < 256 * 1024, "the page stays small");

/* ---- the counters -----------------------------------------------------------
** Atomic on the plain fields of the shared block: GCC builtins work on any
** suitably aligned word, in every build of the module and the monitor. */
inline void beginWrite(uint32_t* seq, uint32_t next) {
  __atomic_store_n(seq, next, __ATOMIC_RELAXED);
  __atomic_thread_fence(__ATOMIC_RELEASE);
}
inline void endWrite(uint32_t* seq, uint32_t next) { __atomic_store_n(seq, next, __ATOMIC_RELEASE); }

/* Copy size bytes of a part guarded by *seq into out: true when the copy is
** whole (the writer was not in the middle of it), after at most tries
** attempts. */
inline bool readStable(const volatile uint32_t* seq, const volatile void* part, void* out,
                       uint32_t size, int tries = 1000) {
  for (int t = 0; t < tries; t++) {
    uint32_t before = __atomic_load_n(const_cast<const uint32_t*>(seq), __ATOMIC_ACQUIRE);
    if (before & 1u) continue;
    const volatile uint8_t* from = static_cast<const volatile uint8_t*>(part);
    uint8_t* to = static_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < size; i++) to[i] = from[i];
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    uint32_t after = __atomic_load_n(const_cast<const uint32_t*>(seq), __ATOMIC_RELAXED);
    if (before == after) return true;
  }
  return false;
}

}  // namespace tvx::live
