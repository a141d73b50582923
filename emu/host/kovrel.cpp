/*
** kovrel.cpp: the emulated host library KOVREL4 (see kovrel.h).
**
** Everything is static and fixed in size, so the library behaves the same
** wherever it is built and never fails inside a call the module makes.
** Calls with arguments a real host would refuse (null buffers, sizes below
** one, ranges past the end of an area) are answered without touching
** memory outside the areas: bytes past the end read as 0 and are not
** written.
*/
#include "emu/host/kovrel.h"

#include <string.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KOVREL_PANELCALL __stdcall
#else
#define KOVREL_PANELCALL
#endif

namespace {

constexpr int32_t kMaxRecords = 8192;
constexpr int32_t kMaxRegistered = 16384;
constexpr int kPanelSlots = 48;

/* The simulator's variable block: token id, two words the simulator owns,
** then the 8 value bytes, packed (20 bytes). */
constexpr size_t kBlockToken = 0;
constexpr size_t kBlockVarPtr = 4;
constexpr size_t kBlockVarType = 8;
constexpr size_t kBlockValue = 12;

/* What kind of value a variable holds; reported in the block's type word. */
enum : uint32_t { kTypeUnset = 0, kTypeBytes = 1, kTypeText = 2 };

struct Variable {
  uint32_t type;
  uint8_t value[8];
};

struct TextSlot {
  uint32_t token; /* KOVREL_VARIABLES = free */
  char text[KOVREL_TEXT_LENGTH + 1];
};

uint8_t gPrimary[tvx::kAreaSize];
uint8_t gOffsets[tvx::kAreaSize];
void* gPanel[kPanelSlots];
void* gBlock[8];

Variable gVariables[KOVREL_VARIABLES];
TextSlot gTexts[KOVREL_TEXTS];

uint32_t gButtons[16];
int32_t gButtonCheckResult = 1;

int32_t gStampCycle;
int32_t gStampPhase;
KovrelRecord gRecords[kMaxRecords];
int32_t gRecordCount;
int32_t gRecordsDropped;
uint32_t gRegistered[kMaxRegistered];
int32_t gRegisteredCount;
KovrelCounts gCounts;

uint32_t blockWord(const void* block, size_t at) {
  uint32_t v;
  memcpy(&v, static_cast<const uint8_t*>(block) + at, 4);
  return v;
}

void setBlockWord(void* block, size_t at, uint32_t v) {
  memcpy(static_cast<uint8_t*>(block) + at, &v, 4);
}

KovrelRecord* newRecord(int32_t kind) {
  if (gRecordCount >= kMaxRecords) {
    gRecordsDropped++;
    return nullptr;
  }
  KovrelRecord* r = &gRecords[gRecordCount++];
  memset(r, 0, sizeof *r);
  r->kind = kind;
  r->cycle = gStampCycle;
  r->phase = gStampPhase;
  return r;
}

/* The part of [offset, offset + size) that lies inside an area. */
int32_t bytesInside(uint32_t offset, int32_t size) {
  if (size <= 0 || offset >= tvx::kAreaSize) return 0;
  uint32_t room = tvx::kAreaSize - offset;
  return static_cast<uint32_t>(size) < room ? size : static_cast<int32_t>(room);
}

/* Panel entry 38: the simulator learns which variable the block is for. */
void KOVREL_PANELCALL registerVariable(void* block) {
  gCounts.registerVariable++;
  if (!block) return;
  uint32_t token = blockWord(block, kBlockToken);
  if (gRegisteredCount < kMaxRegistered) gRegistered[gRegisteredCount++] = token;
  /* The simulator's own words: a handle and the value's type. */
  setBlockWord(block, kBlockVarPtr, 0x5A000000u | (token & 0xFFFFu));
  setBlockWord(block, kBlockVarType,
               token < KOVREL_VARIABLES ? gVariables[token].type : kTypeUnset);
}

/* Panel entry 40: the current value into the block's 8 value bytes. */
void KOVREL_PANELCALL refreshVariable(void* block) {
  gCounts.refreshVariable++;
  if (!block) return;
  uint8_t* value = static_cast<uint8_t*>(block) + kBlockValue;
  uint32_t token = blockWord(block, kBlockToken);
  if (token < KOVREL_VARIABLES) {
    memcpy(value, gVariables[token].value, 8);
  } else {
    memset(value, 0, 8);
  }
}

void buildBlock() {
  gPanel[tvx::kPanelSlotRegister] = reinterpret_cast<void*>(&registerVariable);
  gPanel[tvx::kPanelSlotRefresh] = reinterpret_cast<void*>(&refreshVariable);
  gBlock[tvx::kBlockSlotPrimary] = gPrimary;
  gBlock[tvx::kBlockSlotOffsets] = gOffsets;
  gBlock[tvx::kBlockSlotPanelTable] = gPanel;
}

TextSlot* textSlotFor(uint32_t token) {
  TextSlot* free = nullptr;
  for (TextSlot& s : gTexts) {
    if (s.token == token) return &s;
    if (!free && s.token == KOVREL_VARIABLES) free = &s;
  }
  return free;
}

/* The block is complete from load on: a host hands it out at once. */
struct Loader {
  Loader() { KovrelReset(); }
} gLoader;

}  // namespace

/* ---- host functions the module binds ---------------------------------- */

KOVREL_API int32_t ExSendEvent(int32_t eventId, int32_t value, int32_t zero) {
  gCounts.sendEvent++;
  if (KovrelRecord* r = newRecord(KOVREL_RECORD_EVENT)) {
    r->a = eventId;
    r->b = value;
    r->c = zero;
  }
  return 1;
}

KOVREL_API int32_t ExReadStateData(uint32_t offset, int32_t size, void* buffer) {
  gCounts.readStateData++;
  if (!buffer || size <= 0) return 0;
  int32_t inside = bytesInside(offset, size);
  memcpy(buffer, gOffsets + (inside ? offset : 0), static_cast<size_t>(inside));
  memset(static_cast<uint8_t*>(buffer) + inside, 0, static_cast<size_t>(size - inside));
  return 1;
}

KOVREL_API int32_t ExWriteStateData(uint32_t offset, int32_t size, void* data) {
  gCounts.writeStateData++;
  if (KovrelRecord* r = newRecord(KOVREL_RECORD_WRITE)) {
    r->a = static_cast<int32_t>(offset);
    r->b = size;
    if (data && size > 0) {
      size_t kept = size < KOVREL_RECORD_BYTES ? static_cast<size_t>(size) : KOVREL_RECORD_BYTES;
      memcpy(r->bytes, data, kept);
    }
  }
  if (!data || size <= 0) return 0;
  int32_t inside = bytesInside(offset, size);
  if (inside) memcpy(gOffsets + offset, data, static_cast<size_t>(inside));
  return 1;
}

KOVREL_API int32_t ExButtonCheck(uint32_t* words16, uint8_t* mask16) {
  gCounts.buttonCheck++;
  if (!words16 || gButtonCheckResult == 0) return 0;
  for (int j = 0; j < 16; j++) {
    if (mask16 && mask16[j]) words16[j] = gButtons[j];
  }
  return gButtonCheckResult;
}

/* ---- control side ------------------------------------------------------- */

KOVREL_API void KovrelReset(void) {
  memset(gPrimary, 0, sizeof gPrimary);
  memset(gOffsets, 0, sizeof gOffsets);
  memset(gPanel, 0, sizeof gPanel);
  memset(gBlock, 0, sizeof gBlock);
  buildBlock();
  memset(gVariables, 0, sizeof gVariables);
  for (TextSlot& s : gTexts) {
    s.token = KOVREL_VARIABLES;
    s.text[0] = 0;
  }
  memset(gButtons, 0, sizeof gButtons);
  gButtonCheckResult = 1;
  gStampCycle = 0;
  gStampPhase = 0;
  gRecordCount = 0;
  gRecordsDropped = 0;
  gRegisteredCount = 0;
  memset(&gCounts, 0, sizeof gCounts);
}

KOVREL_API void* KovrelHostBlock(void) { return gBlock; }
KOVREL_API uint8_t* KovrelPrimary(void) { return gPrimary; }
KOVREL_API uint8_t* KovrelOffsets(void) { return gOffsets; }

KOVREL_API int32_t KovrelSetVariable(uint32_t token, const uint8_t value[8]) {
  if (token >= KOVREL_VARIABLES || !value) return 0;
  gVariables[token].type = kTypeBytes;
  memcpy(gVariables[token].value, value, 8);
  return 1;
}

KOVREL_API int32_t KovrelSetVariableText(uint32_t token, const char* text) {
  if (token >= KOVREL_VARIABLES || !text) return 0;
  TextSlot* s = textSlotFor(token);
  if (!s) return 0;
  s->token = token;
  size_t n = strlen(text);
  if (n > KOVREL_TEXT_LENGTH) n = KOVREL_TEXT_LENGTH;
  memcpy(s->text, text, n);
  s->text[n] = 0;
  /* The value is the text's address, in the low bytes as the module's
  ** platform stores a pointer. */
  uintptr_t address = reinterpret_cast<uintptr_t>(s->text);
  uint64_t wide = static_cast<uint64_t>(address);
  uint8_t value[8];
  for (int i = 0; i < 8; i++) value[i] = static_cast<uint8_t>(wide >> (8 * i));
  gVariables[token].type = kTypeText;
  memcpy(gVariables[token].value, value, 8);
  return 1;
}

KOVREL_API const char* KovrelVariableText(uint32_t token) {
  if (token >= KOVREL_VARIABLES || gVariables[token].type != kTypeText) return nullptr;
  for (const TextSlot& s : gTexts) {
    if (s.token == token) return s.text;
  }
  return nullptr;
}

KOVREL_API void KovrelSetButtons(uint32_t joystick, uint32_t word) {
  if (joystick < 16) gButtons[joystick] = word;
}

KOVREL_API uint32_t KovrelButtons(uint32_t joystick) {
  return joystick < 16 ? gButtons[joystick] : 0;
}

KOVREL_API void KovrelSetButtonCheckResult(int32_t result) { gButtonCheckResult = result; }

KOVREL_API void KovrelSetStamp(int32_t cycle, int32_t phase) {
  gStampCycle = cycle;
  gStampPhase = phase;
}

KOVREL_API int32_t KovrelRecordCount(void) { return gRecordCount; }

KOVREL_API int32_t KovrelRecordAt(int32_t index, KovrelRecord* out) {
  if (index < 0 || index >= gRecordCount || !out) return 0;
  *out = gRecords[index];
  return 1;
}

KOVREL_API int32_t KovrelRecordsDropped(void) { return gRecordsDropped; }

KOVREL_API int32_t KovrelRegisteredCount(void) { return gRegisteredCount; }

KOVREL_API uint32_t KovrelRegisteredAt(int32_t index) {
  return index >= 0 && index < gRegisteredCount ? gRegistered[index] : 0;
}

KOVREL_API void KovrelGetCounts(KovrelCounts* out) {
  if (out) *out = gCounts;
}
