/*
** fuzz_epic_events.cpp: EPIC event streams (and joystick readings) -> the
** event reader, the axis events and the axis actions.
**
** The configuration is fixed in four variants of the axis source and the
** log level (AxisReads both with Log=3, ENQ with Log=1 and LogVMCP, JOY
** with Log=0, both with Log=1); every variant assigns simulator events and
** KOVREL_WRITE_nn rows of every write type to axes of the joysticks the card
** can report (X..Z of 4..15, U and V of 0..7, the hat of any), two events to
** one axis, and the five MCP axis actions.  No value definition is active,
** so the cycles spend their time on the inputs.
**
** Input: one byte choosing the variant, then one record per cycle until the
** input ends:
**
**   control byte c
**   bit 0: the host's mode word (which lets the axis actions run)
**   bit 1: a joystick reading follows: joystick byte, then r: r % 4 = 0 a
**          success with one field (byte % 9) set to 4 bytes; 1 the lasting
**          error 165; 2 the lasting error 2; 3 the result r / 4 (0 again a
**          plain success, anything else a passing error)
**   bit 2: events of device 1 follow: a count byte and 8 bytes each
**   bit 3: events of device 2 follow, likewise
**   bit 4: the clock jumps by 4 bytes of milliseconds
**   bit 5: the title changes (the module initialises again; at most twice
**          per input, since an initialisation costs more than all cycles)
**
** After each record a cycle runs; at the end the module is stopped.
*/
#include <cstring>
#include <string>

#include "fuzz/fuzzhost.h"
#include "fuzz/targets.h"
#include "host/layout.h"
#include "platform/os.h"

namespace tvxfuzz {

namespace {

const char kAssignments[] =
    "Sets=NONE\n"
    "ADF_CARD_SET=X4\nADF_SET=X4\nCOM_RADIO_SET=Y5\nFLAPS_SET=Y0\nGEAR_SET=U0\n"
    "HEADING_BUG_SET=V1\nKOHLSMAN_SET=P2\nXPNDR_SET=P15\nNAV1_RADIO_SET=R6\n"
    "NAV2_RADIO_SET=Z7\nVOR1_SET=Z15\nVOR2_SET=X15\nSIM_RATE_SET=P0\nSOUND_SET=R1\n"
    "KOVREL_WRITE_1=X4,2,3BC0\nKOVREL_WRITE_2=Y8,F2,0D0C\nKOVREL_WRITE_3=P9,D-3,FFFC\n"
    "KOVREL_WRITE_4=U3,-4,1234\nKOVREL_WRITE_5=V7,1,FFFF\nKOVREL_WRITE_6=R12,-1,0500\n"
    "KOVREL_WRITE_7=X0,F-7,4000\nKOVREL_WRITE_64=Z14,D0,2B00\n"
    "MCP_IAS_VAR=4,1\nMCP_HDG_VAR=5,2\nMCP_ALT_VAR=6,3\nMCP_VS_VAR=7,4\nMCP_MACH_VAR=2,7\n";

const char* const kVariants[kFolders] = {
    "[All]\nLog=3\nEPIC=ALL\n",
    "[All]\nLog=1\nLogVMCP=1\nAxisReads=ENQ\nEPIC=ALL\n",
    "[All]\nLog=0\nAxisReads=JOY\nEPIC=ALL\n",
    "[All]\nLog=1\nAxisReads=both\nEPIC=ALL\n",
};

constexpr int kMaxCycles = 64;
constexpr int kMaxTitleChanges = 2;

void readJoystick(Input& in) {
  JoystickState& s = H.joy[in.u8() % kJoysticks];
  uint8_t r = in.u8();
  switch (r % 4) {
    case 0: {
      s.result = 0;
      uint8_t field = in.u8() % 9;
      s.fields[field] = in.u32();
      break;
    }
    case 1: s.result = tvx::kJoyErrParms; break;
    case 2: s.result = tvx::kJoyErrBadDevice; break;
    default: s.result = r / 4; break;
  }
}

void queueEvents(Input& in, int device) {
  uint8_t count = in.u8();
  for (int i = 0; i < count && in.more(); i++) {
    uint8_t event[8] = {};
    in.bytes(event, 8);
    fuzzHostQueueEvent(device, event);
  }
}

}  // namespace

void epicEventsInit() {
  fuzzHostInit("events");
  for (int v = 0; v < kFolders; v++) {
    std::string text = std::string(kVariants[v]) + kAssignments + "[Default]\n";
    fuzzHostWriteConfigText(v, text.c_str());
  }
}

void epicEventsRun(const uint8_t* data, size_t size) {
  Input in{data, size, 0};
  fuzzHostReset(in.u8() % kFolders);
  const uint8_t titles[2][8] = {{'C', 'u', 'b'}, {'B', 'e', 'a', 'v', 'e', 'r'}};
  int title = 0;
  int titleChanges = 0;
  fuzzHostSetTitle(titles[0], 3);
  fuzzHostStart();
  for (int cycle = 0; in.more() && cycle < kMaxCycles; cycle++) {
    uint8_t c = in.u8();
    fuzzHostSetOffsetWord(tvx::kOffsetVmcpMode, c & 1);
    if (c & 0x02) readJoystick(in);
    if (c & 0x04) queueEvents(in, 1);
    if (c & 0x08) queueEvents(in, 2);
    if (c & 0x10) H.clock += in.u32();
    if ((c & 0x20) && titleChanges++ < kMaxTitleChanges) {
      title ^= 1;
      fuzzHostSetTitle(titles[title], strlen(reinterpret_cast<const char*>(titles[title])));
    }
    fuzzHostCycles(1);
  }
  fuzzHostStop();
  fuzzHostCheckStopped();
}

}  // namespace tvxfuzz

TVX_FUZZ_ENTRY(tvxfuzz::epicEventsInit, tvxfuzz::epicEventsRun)
