/*
** catalog.h: the built-in tables the configuration and the log refer to.
**
** Every table lives in exactly one place and is constant: read-only data
** that nothing writes.  What the configuration chooses for a row and what
** the run time keeps for it live in arrays of the layer that writes them,
** indexed by the same row numbers: config/valuedefs.h (groups, scales, the
** simulator's variable blocks), config/assign.h (axis and button
** assignments), output/send.h (the last values read and sent),
** joystick/joystick.h (the last axis value acted on).
*/
#pragma once
#include <cstddef>
#include <cstdint>

#include "catalog/formats.h"

namespace tvx {

/* ---- simulator variable catalogue ------------------------------------- */
inline constexpr int kTokenCount = 880;          /* ids 0..879 */
inline constexpr uint32_t kLastSimToken = 861;   /* registered: 1..861 */
extern const char* const TokenNameTable[kTokenCount + 1]; /* ends in nullptr */

/* Name of a token id; "" for ids without a name or out of range. */
const char* tokenName(uint32_t tokenId);

/* ---- value definitions ------------------------------------------------- */

/* The simulator's variable block: passed by address to the panel
** functions, which fill varPtr, varType and value.  20 bytes, value at 12,
** no padding: the simulator relies on this layout.  It must sit in writable
** memory, one per row (config/valuedefs.h). */
struct VarBlock {
  uint32_t tokenId;
  uint32_t varPtr;
  uint32_t varType;
  uint8_t value[8];
};
static_assert(sizeof(VarBlock) == 20, "variable block is 20 bytes");
static_assert(offsetof(VarBlock, value) == 12, "value at offset 12");

/* One built-in row.  groups are the built-in groups the configuration
** starts from; scanPhase is the first value of the row's scan count. */
struct ValueDef {
  int32_t scanPhase;
  int32_t scanPeriod;
  uint32_t groups;
  int32_t kind;
  int32_t epicNumber;
  ValueFormat format;
  double factor;
  double divisor;
  int32_t limit;
  uint32_t tokenId;      /* of the variable block; 0: no simulator variable */
  uint16_t vmcpName;
  uint16_t hostOffset;
  uint16_t hostMul;
  int16_t hostDiv;
  uint16_t hostMask;
  uint16_t hostMatch;
  uint32_t sharedSlot;
  int32_t gate;
  uint32_t substituteOffset;
};

inline constexpr int kValueDefCount = 910;        /* rows 0..909, end row 910 */
inline constexpr uint16_t kNoVmcpName = 0x8000;

/* A row with a named host word: in VMCP mode that word, not the simulator
** variable, gives its value. */
constexpr bool hasHostWord(const ValueDef& r) {
  return r.hostOffset != 0 && r.vmcpName != kNoVmcpName;
}

/* Record kinds. */
enum : int32_t {
  kKindEnd = 0,
  kKindPh = 1,
  kKindQp = 2,
  kKindLog = 3,
  kKindLogVmcp = 4,
  kKindLogSmall = 5,
  kKindContinuation = -1,
};

/* Group state bits. */
inline constexpr uint32_t kGroupOwnKey = 0x80000000u;
inline constexpr uint32_t kGroupDependency = 0x20000000u;

/* The rows the module reads: the built-in table ValueDefTable
** (catalog/valuedefs_table.h) at load and after valueDefsInstall(nullptr).
** A test or a tool may aim it at a table of its own with the same number
** of rows, to make a case the built-in rows do not have.  A pass that
** walks the rows copies the pointer into a local once. */
extern const ValueDef* Defs;
void valueDefsInstall(const ValueDef* table);   /* nullptr: the built-in rows */

/* The row number of a row of Defs: the index of what the other layers keep
** for it. */
inline int valueDefRow(const ValueDef& r) { return static_cast<int>(&r - Defs); }

/* The 8 value bytes read as a double / as little-endian integers. */
double valueDouble(const uint8_t v[8]);
void setValueDouble(uint8_t v[8], double d);
uint32_t valueLow32(const uint8_t v[8]);
/* Four bytes as one little-endian word: the order of a value's bytes in
** the host's data and of the bytes of a PH message. */
uint32_t littleEndian32(const uint8_t* p);
uint32_t valueHigh32(const uint8_t v[8]);

/* ---- simulator events (axis assignments) ------------------------------- */
struct EventDef {
  int32_t eventId;       /* simulator event, or -n for KOVREL_WRITE_n */
  const char* name;      /* nullptr in the end row */
};

inline constexpr int kNamedEventCount = 77;       /* rows 0..76 */
inline constexpr int kEventCount = 141;           /* + 64 KOVREL_WRITE rows */
extern const EventDef EventTable[kEventCount + 1];

/* The key / log name of a row: the row's own name, or for a KOVREL_WRITE
** row the template with its number written in.  buf must hold 24 bytes. */
const char* eventName(const EventDef& row, char* buf);

/* ---- button and axis actions -------------------------------------------- */
struct ButtonDef {
  int32_t code;
  int32_t param;
  const char* name;      /* nullptr in the end row */
};

inline constexpr int kButtonActionCount = 153;
/* The axis actions (code -1) are the last rows, from this one on. */
inline constexpr int kFirstAxisActionRow = 148;
extern const ButtonDef ButtonActionTable[kButtonActionCount + 1];

/* ---- group words of the Sets key ----------------------------------------- */
struct GroupWord {
  const char* word;      /* nullptr in the end row */
  uint32_t mask;
};
inline constexpr int kGroupWordCount = 25;
extern const GroupWord GroupTable[kGroupWordCount + 1];

/* ---- Varnel MCP value names ---------------------------------------------- */
inline constexpr int kVmcpNameCount = 60;
extern const char* const VmcpNameTable[kVmcpNameCount];
const char* vmcpNameText(uint16_t index);   /* "" when out of range */

}  // namespace tvx
