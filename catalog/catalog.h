/*
** catalog.h: the built-in tables the configuration and the log refer to.
**
** Every table lives in exactly one place (the .cpp files of catalog/).  Tables that the
** configuration or the run time change (ValueDefTable, EventTable,
** ButtonActionTable) exist twice: a const original, which is never touched,
** and a working copy that catalogResetState() restores from it.  The
** constant tables (token names, group words, VMCP names) need no copy.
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
** no padding: the simulator relies on this layout. */
struct VarBlock {
  uint32_t tokenId;
  uint32_t varPtr;
  uint32_t varType;
  uint8_t value[8];
};
static_assert(sizeof(VarBlock) == 20, "variable block is 20 bytes");
static_assert(offsetof(VarBlock, value) == 12, "value at offset 12");

struct ValueDef {
  int32_t scanCount;
  int32_t scanPeriod;
  uint32_t groups;
  int32_t kind;
  int32_t epicNumber;
  ValueFormat format;
  double factor;
  double divisor;
  int32_t limit;
  VarBlock var;          /* tokenId, varPtr, varType, value */
  uint8_t lastValue[8];
  uint16_t vmcpName;
  uint16_t hostOffset;
  uint16_t hostMul;
  int16_t hostDiv;
  uint16_t hostMask;
  uint16_t hostMatch;
  uint32_t hostValue;
  uint32_t hostLastValue;
  uint32_t sharedSlot;
  int32_t gate;
  uint32_t substituteOffset;
  uint32_t lastSentBytes;
  int32_t scaleRange;
  int32_t scaleMul;
  int32_t scaleDiv;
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

extern const ValueDef ValueDefTableOriginal[kValueDefCount + 1];
extern ValueDef ValueDefTable[kValueDefCount + 1];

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
  int32_t axisCode;
  int16_t joystick;
  int16_t axisField;
  int32_t writeSize;
  uint16_t writeOffset;
  uint8_t writeType;
};

inline constexpr int kNamedEventCount = 77;       /* rows 0..76 */
inline constexpr int kEventCount = 141;           /* + 64 KOVREL_WRITE rows */
extern const EventDef EventTableOriginal[kEventCount + 1];
extern EventDef EventTable[kEventCount + 1];

/* The key / log name of a row: the row's own name, or for a KOVREL_WRITE
** row the template with its number written in.  buf must hold 24 bytes. */
const char* eventName(const EventDef& row, char* buf);

/* ---- button and axis actions -------------------------------------------- */
struct ButtonDef {
  int32_t assignment;
  int32_t code;
  int32_t param;
  const char* name;      /* nullptr in the end row */
  int32_t lastAxisValue;
};

inline constexpr int kButtonActionCount = 153;
extern const ButtonDef ButtonActionTableOriginal[kButtonActionCount + 1];
extern ButtonDef ButtonActionTable[kButtonActionCount + 1];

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

/* Restore every working copy from its original. */
void catalogResetState();

}  // namespace tvx
