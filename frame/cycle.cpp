/*
** cycle.cpp: the work of one host cycle.
**
** The host's cycle is the module's only clock.  Each cycle sends what is
** still queued, follows the Varnel MCP mode word, lets the buttons and axes
** act, then walks the value-definition table: a record that is active and
** due is read (from the simulator, from a host word in Varnel MCP mode, or
** computed), and handed to the value sender when it changed.  Then the
** KOVREL_READ_nn slots go out when their payload changed, the "first set of
** values sent" milestone is signalled ten cycles after a full resend, and
** what was queued is flushed.
**
** A full resend (ResendAll) lasts exactly one value pass: every active
** record is read and sent whatever its schedule or change state.
*/
#include "frame/cycle.h"

#include <cstring>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/settings.h"
#include "config/valuedefs.h"
#include "epic/epic.h"
#include "frame/log.h"
#include "frame/module.h"
#include "host/host.h"
#include "joystick/joystick.h"
#include "output/hostread.h"
#include "output/send.h"

namespace tvx {

namespace {

constexpr uint32_t kVmcpModeWord = 0x0500;
constexpr uint32_t kVmcpFlagsByte = 0x051C;
constexpr int32_t kVmcpOnCode = 254;
constexpr int32_t kVmcpOffCode = 255;
constexpr int32_t kHostWordOnlyFormat = 109;   /* decoded host word, no computation */
constexpr int kFirstSetCycles = 10;

/* ---- step 2: Varnel MCP mode ---------------------------------------------
** Returns the mode code noted (254 on, 255 off), or 0 when nothing
** switched. */
int32_t switchVmcpMode() {
  if (VmcpMode == 0) return 0;
  uint16_t word = offsetWord(kVmcpModeWord);
  int32_t code = 0;
  if (word != 0 && VmcpMode > 0) {
    VmcpMode = -1;
    code = kVmcpOnCode;
  } else if (word == 0 && VmcpMode < 0) {
    VmcpMode = 1;
    code = kVmcpOffCode;
  }
  if (code == 0) return 0;
  ResendAll = 1;
  if (PanelId < 0) SendPanelId(code);
  if (logIsOpen()) {
    logSeparator();
    logWrite("CFG: Varnel MCP mode %s\r\n", code == kVmcpOnCode ? "enabled" : "disabled");
  }
  return code;
}

/* ---- step 3: buttons and the Resend action ------------------------------ */
void scanButtonsStep(int32_t modeCode) {
  if (!ButtonsInUse && !(logIsOpen() && LogButtons)) return;
  if (!ScanButtons() || ResendAll) return;
  ResendAll = 1;
  if (Log) logStamped("Resend button used: Re-sending all!\r\n");
  /* The panel learns that everything comes again: its configured id, or
  ** the mode code when it has none (unless the mode switch just sent it). */
  if (modeCode != 0 && PanelId < 0) return;
  SendPanelId(PanelId >= 0 ? -1 : VmcpMode >= 0 ? kVmcpOffCode : kVmcpOnCode);
}

/* ---- step 4: axes ---------------------------------------------------------- */
void pollAxes() {
  if (!AxesInUse && !AxisEventsInUse) return;
  if (AxisReads <= 0) readEpicEvents();
  if (AxisEventsInUse) ReadAxisEvents();
  if (AxesInUse) ReadAxisActions();
}

/* ---- step 5: the value pass -------------------------------------------- */

/* The read schedule: a record is read every scanPeriod cycles, or every
** MaxScanFrequency cycles when that comes sooner; scanPeriod 0 only in a
** full pass. */
bool scheduleDue(ValueDef& r) {
  if (r.scanPeriod == 0) return false;
  int64_t c = r.scanCount;
  r.scanCount = static_cast<int32_t>(static_cast<uint32_t>(c + 1));
  if (c == r.scanPeriod || c + 1 >= MaxScanFrequency) {
    r.scanCount = 0;
    return true;
  }
  return false;
}

bool hostSourced(const ValueDef& r) {
  return VmcpMode < 0 && r.hostOffset != 0 && r.vmcpName != kNoVmcpName;
}

/* Two of the panel's words say by a flag bit that they hold no value. */
bool hostWordUnavailable(uint16_t offset) {
  uint8_t flags = offsetByte(kVmcpFlagsByte);
  if (offset == 0x04E6) return (flags & 0x01) != 0;
  if (offset == 0x04E0 || offset == 0x04E8) return (flags & 0x02) != 0;
  return false;
}

/* The panel's 16-bit word for r, scaled and masked as the record says; a
** word of 0xFFFF means "no value" and is left as it is. */
void decodeHostWord(ValueDef& r) {
  uint16_t word = offsetWord(r.hostOffset & ~1u);
  uint32_t v = r.format == 5 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word)))
                             : word;
  if (hostWordUnavailable(r.hostOffset)) v = 0xFFFF;
  if ((v & 0xFFFF) != 0xFFFF) {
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
  r.hostValue = v;
}

bool valueChanged(const ValueDef& r) { return std::memcmp(r.var.value, r.lastValue, 8) != 0; }

/* Refresh the continuation records of head i; true when one of them
** changed (only looked at outside a full pass). */
bool refreshContinuations(int i) {
  bool changed = false;
  for (int j = i + 1; j <= kValueDefCount && ValueDefTable[j].kind == kKindContinuation; j++) {
    ValueDef& c = ValueDefTable[j];
    if (c.var.tokenId != 0) refreshVariable(j);
    if (!ResendAll && valueChanged(c)) changed = true;
  }
  return changed;
}

/* Bring the value of head i up to date. */
void readRecord(int i, bool fromHost) {
  ValueDef& r = ValueDefTable[i];
  int32_t f = fromHost && r.hostMatch != 0 ? kHostWordOnlyFormat : r.format;
  if (isComputedFormat(f)) {
    ComputeValue(i, f);
  } else if (fromHost) {
    decodeHostWord(r);
  } else if (r.var.tokenId != 0) {
    refreshVariable(i);
  }
}

int valuePass() {
  int queued = 0;
  for (int i = 0; i < kValueDefCount && ValueDefTable[i].kind != kKindEnd; i++) {
    ValueDef& r = ValueDefTable[i];
    if (r.kind == kKindContinuation || !(r.groups & ActiveGroups)) continue;
    if (!ResendAll && !scheduleDue(r)) continue;
    bool fromHost = hostSourced(r);
    readRecord(i, fromHost);
    bool send = refreshContinuations(i) || ResendAll;
    if (!send) send = fromHost ? r.hostValue != r.hostLastValue : valueChanged(r);
    if (send && sendValue(i, r.kind)) queued++;
  }
  return queued;
}

/* ---- step 6: KOVREL_READ_nn slots ---------------------------------------- */
char valueTypeChar(uint8_t type) { return type == 1 ? 'F' : type == 2 ? 'D' : ' '; }

int hostReadPass() {
  int queued = 0;
  for (int n = 0; n < kHostReadSlots; n++) {
    HostReadSlot& slot = HostReadSlots[n];
    if (slot.target == 0) continue;
    double orig;
    uint32_t payload = ReadHostSlot(n, &orig);
    if (slot.sentOnce && payload == slot.lastSent) continue;
    uint8_t d[4] = {static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8),
                    static_cast<uint8_t>(payload >> 16), static_cast<uint8_t>(payload >> 24)};
    int ph = static_cast<int>((slot.target - 1) & 0xFF);
    queuePh(static_cast<uint8_t>(ph), d);
    if (Log) {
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

/* ---- step 7: the first-set milestone --------------------------------------- */
void firstSetMilestone() {
  if (FirstSetCounter == 0) return;
  if (++FirstSetCounter <= kFirstSetCycles) return;
  queueQp(102);
  FirstSetCounter = 0;
  flushOutput();
  makeRoom(kOutputSize);   /* waits until the buffer has drained */
  if (Log) logQp(102, "First set of values sent");
}

}  // namespace

void refreshVariable(int index) {
  if (index < 0 || index > kValueDefCount) return;
  ValueDef& r = ValueDefTable[index];
  panelRefresh(&r.var);
  if (r.substituteOffset != 0) setValueDouble(r.var.value, primaryWord(r.substituteOffset));
}

void RunCycle() {
  flushOutput();
  int32_t modeCode = switchVmcpMode();
  scanButtonsStep(modeCode);
  pollAxes();
  int queued = valuePass();
  /* The reads need the host's read function: without it there is nothing
  ** to send, not a slot of zeros. */
  if (HostReadsInUse && ExReadStateData != nullptr) queued += hostReadPass();
  firstSetMilestone();
  if (queued != 0) flushOutput();
  if (ResendAll) {
    FirstSetCounter = 1;
    ResendAll = 0;
  }
}

/* The driver keeps nothing between cycles: its state lives in the records,
** the slots and the frame's flags, which their owners reset. */
void cycleResetState() {}

}  // namespace tvx
