/*
** KOVREL4.so of the independent harness: the host module that the module
** under test binds its four host functions from, together with the host
** block, the two 64 KiB data areas and the simulator's panel function
** table (variable registration and refresh) backed by a table of simulator
** values indexed by token id.
**
** Written from the binary interface alone.  Every call the module makes
** into the host is recorded as one trace line; the harness dumps the
** trace to a file when a run ends.
**
** Built three times from this one source, differing only in the soname:
** KOVREL4.so and KOVRES.so, the two host editions the module binds its
** functions from, and KOVREL3.so, a host module it does not know, under
** which it must bind nothing and call nothing of the host's.
*/
#include "hostlib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const uint32_t kAreaSize = 0x10000;
const uint32_t kVarPtrBase = 0x50000;   /* varPtr the simulator hands out */
const uint32_t kTokens = 1024;

uint8_t primaryArea[kAreaSize];
uint8_t offsetArea[kAreaSize];
void *panelTable[64];
void *hostBlock[16];
uint64_t simValues[kTokens];
uint32_t buttonWords[16];
int32_t buttonResult = 1;
bool traceRefresh = false;
std::vector<std::string> traceLines;

void record(const char *fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  traceLines.push_back(line);
}

std::string hexBytes(const void *p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; i++) {
    snprintf(b, sizeof b, " %02X", ((const uint8_t *)p)[i]);
    s += b;
  }
  return s;
}

uint32_t blockWord(void *block, int at) {
  uint32_t w;
  memcpy(&w, (uint8_t *)block + at, 4);
  return w;
}

/* Panel slot 38: the simulator takes the variable on and fills in its
** own two words, which a refresh later checks. */
void registerVariable(void *block) {
  uint32_t token = blockWord(block, 0);
  uint32_t ptr = kVarPtrBase + token, type = 3;
  memcpy((uint8_t *)block + 4, &ptr, 4);
  memcpy((uint8_t *)block + 8, &type, 4);
  record("REG %u", token);
}

/* Panel slot 40: the 8 value bytes at offset 12 of the packed block. */
void refreshVariable(void *block) {
  uint32_t token = blockWord(block, 0);
  if (blockWord(block, 4) != kVarPtrBase + token)
    record("UNREGISTERED %u", token);
  else if (traceRefresh)
    record("REFRESH %u", token);
  uint64_t v = token < kTokens ? simValues[token] : 0;
  memcpy((uint8_t *)block + 12, &v, 8);
}

/* Every other slot of the panel table records that it was called. */
template <int N> void otherPanelSlot(void *) { record("PANEL %d", N); }

template <int... N> void fillPanelTable(std::integer_sequence<int, N...>) {
  ((panelTable[N] = (void *)&otherPanelSlot<N>), ...);
}

struct Setup {
  Setup() {
    fillPanelTable(std::make_integer_sequence<int, 64>());
    panelTable[38] = (void *)&registerVariable;
    panelTable[40] = (void *)&refreshVariable;
    hostBlock[0] = primaryArea;
    hostBlock[1] = offsetArea;
    hostBlock[6] = panelTable;
  }
} setup;

bool inArea(uint32_t offset, int32_t size) {
  return size > 0 && offset < kAreaSize && size <= (int32_t)(kAreaSize - offset);
}

} // namespace

INDEP_EXPORT int32_t ExSendEvent(int32_t eventId, int32_t value, int32_t zero) {
  record("SEND %X %d %d", (unsigned)eventId, value, zero);
  return 1;
}

/* Host offsets of the read and write calls address the offset area. */
INDEP_EXPORT int32_t ExReadStateData(uint32_t offset, int32_t size, void *buffer) {
  record("READ %04X %d", offset, size);
  if (inArea(offset, size)) memcpy(buffer, offsetArea + offset, size);
  return 1;
}

INDEP_EXPORT int32_t ExWriteStateData(uint32_t offset, int32_t size, void *data) {
  record("WRITE %04X %d%s", offset, size,
         hexBytes(data, size > 0 && size <= 8 ? size : 0).c_str());
  if (inArea(offset, size)) memcpy(offsetArea + offset, data, size);
  return 1;
}

INDEP_EXPORT int32_t ExButtonCheck(uint32_t *words16, uint8_t *mask16) {
  record("BUTTONS%s", hexBytes(mask16, 16).c_str());
  if (!buttonResult) return 0;
  for (int j = 0; j < 16; j++)
    if (mask16[j]) words16[j] = buttonWords[j];
  return buttonResult;
}

INDEP_EXPORT void **indep_host_block(void) { return hostBlock; }
INDEP_EXPORT uint8_t *indep_primary(void) { return primaryArea; }
INDEP_EXPORT uint8_t *indep_offsets(void) { return offsetArea; }

INDEP_EXPORT void indep_sim_bits(uint32_t token, uint64_t bits) {
  if (token < kTokens) simValues[token] = bits;
}

INDEP_EXPORT void indep_trace_refresh(int on) { traceRefresh = on != 0; }
INDEP_EXPORT void indep_buttons(int joystick, uint32_t word) {
  if (joystick >= 0 && joystick < 16) buttonWords[joystick] = word;
}
INDEP_EXPORT void indep_button_result(int32_t result) { buttonResult = result; }
INDEP_EXPORT void indep_record(const char *line) { traceLines.push_back(line); }

INDEP_EXPORT int indep_trace_dump(const char *path) {
  FILE *f = fopen(path, "w");
  if (!f) return 0;
  for (const std::string &l : traceLines) fprintf(f, "%s\n", l.c_str());
  return fclose(f) == 0;
}
