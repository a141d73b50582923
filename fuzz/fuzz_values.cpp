/*
** fuzz_values.cpp: simulator values and host data -> cycles with every
** value definition active.
**
** The configuration is fixed (Sets=ALL, Log=1, a dozen KOVREL_READ_nn
** slots of every type) in four variants: Varnel MCP mode configured with
** and without its log, with scales, a read schedule limit and a panel id,
** not configured at all, and with the EPIC calls logged and odd intercept
** zones.  What the fuzzer chooses is everything the simulator and the host
** hand the module.
**
** Input: one byte choosing the variant and whether the host's mode word is
** set before start, four bytes of the clock at start (so that it can wrap
** in the middle of a run), the title (two bytes of length, up to 0x3FF, and
** its bytes), then operations until the input ends:
**
**   0  simulator variable: two bytes of token id, the 8 value bytes
**   1  word of the offset area: one byte choosing one of the offsets the
**      module reads (another value: two bytes of offset follow), 2 bytes
**   2  word of the primary area, likewise
**   3  run a cycle
**   4  new title: one byte of length and its bytes (the module initialises
**      again; from the third one on in an input only the bytes are read)
**   5  identity text: one byte choosing the variable, one byte (even: the
**      4 text bytes follow; odd: the address is null)
**   6  the clock jumps: 4 bytes of milliseconds
**   7  each EPIC send blocks: 2 bytes of milliseconds
**
** At the end two more cycles run and the module is stopped.
*/
#include <cstring>
#include <string>

#include "catalog/catalog.h"
#include "catalog/valuedefs_table.h"
#include "fuzz/fuzzhost.h"
#include "fuzz/targets.h"
#include "host/layout.h"

namespace tvxfuzz {

namespace {

const char kReads[] =
    "KOVREL_READ_0=10,1,0BC8\n"
    "KOVREL_READ_1=11,-1,0BC9\n"
    "KOVREL_READ_2=12,2,0BCA\n"
    "KOVREL_READ_3=13,-2,0BCC\n"
    "KOVREL_READ_4=14,3,0BD0\n"
    "KOVREL_READ_5=15,-3,0BD4\n"
    "KOVREL_READ_6=16,4,0BD8\n"
    "KOVREL_READ_7=17,-4,0BDC\n"
    "KOVREL_READ_8=18,F,0BE0\n"
    "KOVREL_READ_9=19,F100,0BE4\n"
    "KOVREL_READ_10=20,D,0BE8\n"
    "KOVREL_READ_11=21,D1000,0BF0\n"
    "KOVREL_READ_12=22,-4,FFFE\n"
    "KOVREL_READ_63=255,D7,FFFC\n";

const char* const kVariants[kFolders] = {
    "[All]\nLog=1\nSets=ALL\nVMCP=1\nLogVMCP=1\n",
    "[All]\nLog=1\nSets=ALL\nVMCP=1\nMaxScanFrequency=3\nPanelId=1234\n"
    "AIRSPEED=scale 100,0,400\nPLANE_ALTITUDE=scale *3,/2\nVERTICAL_SPEED=scale /4\n"
    "PLANE_HEADING_DEGREES_MAGNETIC=scale 8,-10,370\nVOR1_OBI=scale 100,400,0\n",
    "[All]\nLog=1\nSets=ALL\nLogVMCP=1\n",
    "[All]\nLog=2\nSets=ALL\nVMCP=1\nGsInterceptZone=1,0\nLocInterceptZone=1,2\n"
    "NavInterceptRadial=0\nNavInterceptCourse=1\n",
};

/* The offsets the module reads, each list in one place. */
constexpr int kMaxOffsets = 256;
uint32_t OffsetArea[kMaxOffsets];
int OffsetAreaCount = 0;
uint32_t PrimaryArea[kMaxOffsets];
int PrimaryAreaCount = 0;

void addOffset(uint32_t* list, int& count, uint32_t offset) {
  for (int i = 0; i < count; i++) {
    if (list[i] == offset) return;
  }
  if (count < kMaxOffsets) list[count++] = offset;
}

void collectOffsets() {
  const uint32_t fixedOffsetArea[] = {tvx::kOffsetVmcpMode, 0x051C, 0x0330,
                                      tvx::kOffsetCycleGate, 0x0BC8, 0x0BCA,
                                      0x0BCC, 0x0BD0, 0x0BD4, 0x0BD8, 0x0BDC, 0x0BE0,
                                      0x0BE4, 0x0BE8, 0x0BF0, 0xFFFE, 0xFFFC};
  const uint32_t fixedPrimaryArea[] = {0x0570, 0x0572, 0x0574, 0x0576, 0x3D00};
  for (uint32_t o : fixedOffsetArea) addOffset(OffsetArea, OffsetAreaCount, o);
  for (uint32_t o : fixedPrimaryArea) addOffset(PrimaryArea, PrimaryAreaCount, o);
  for (int i = 0; i < tvx::kValueDefCount; i++) {
    const tvx::ValueDef& r = tvx::ValueDefTable[i];
    if (r.hostOffset) addOffset(OffsetArea, OffsetAreaCount, r.hostOffset & ~1u);
    if (r.substituteOffset) addOffset(PrimaryArea, PrimaryAreaCount, r.substituteOffset);
  }
}

uint32_t pickOffset(Input& in, const uint32_t* list, int count) {
  uint8_t i = in.u8();
  return i < count ? list[i] : in.u16();
}

constexpr int kMaxCycles = 48;
constexpr int kMaxTitleChanges = 2;

}  // namespace

void valuesInit() {
  fuzzHostInit("values");
  for (int v = 0; v < kFolders; v++) {
    std::string text = std::string(kVariants[v]) + kReads + "EPIC=ALL\n[Default]\n";
    fuzzHostWriteConfigText(v, text.c_str());
  }
  collectOffsets();
}

void valuesRun(const uint8_t* data, size_t size) {
  Input in{data, size, 0};
  uint8_t head = in.u8();
  fuzzHostReset(head % kFolders);
  if (head & 0x80) fuzzHostSetOffsetWord(tvx::kOffsetVmcpMode, 1);
  H.clock = in.u32();
  uint8_t title[0x400];
  size_t n = in.bytes(title, in.u16() & 0x3FF);
  fuzzHostSetTitle(title, n);

  fuzzHostStart();
  int cycles = 0;
  int titleChanges = 0;
  while (in.more() && cycles < kMaxCycles) {
    switch (in.u8() % 8) {
      case 0: {
        uint32_t token = in.u16() % kTokens;
        uint8_t value[8] = {};
        in.bytes(value, 8);
        fuzzHostSetSim(token, value);
        break;
      }
      case 1: {
        uint32_t offset = pickOffset(in, OffsetArea, OffsetAreaCount);
        fuzzHostSetOffsetWord(offset, in.u16());
        break;
      }
      case 2: {
        uint32_t offset = pickOffset(in, PrimaryArea, PrimaryAreaCount);
        fuzzHostSetPrimaryWord(offset, in.u16());
        break;
      }
      case 3:
        fuzzHostCycles(1);
        cycles++;
        break;
      case 4:
        n = in.bytes(title, in.u8());
        if (titleChanges++ < kMaxTitleChanges) fuzzHostSetTitle(title, n);
        break;
      case 5: {
        uint32_t token = fuzzHostTextToken(in.u8());
        uint8_t text[4] = {};
        if (in.u8() & 1) {
          fuzzHostSetText(token, nullptr);
        } else {
          in.bytes(text, 4);
          fuzzHostSetText(token, text);
        }
        break;
      }
      case 6:
        H.clock += in.u32();
        break;
      case 7:
        H.sendDelayMs = in.u16();
        break;
    }
  }
  fuzzHostCycles(2);
  fuzzHostStop();
  fuzzHostCheckStopped();
}

}  // namespace tvxfuzz

TVX_FUZZ_ENTRY(tvxfuzz::valuesInit, tvxfuzz::valuesRun)
