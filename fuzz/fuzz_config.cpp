/*
** fuzz_config.cpp: configuration file bytes -> a whole initialisation and
** a few cycles.
**
** Input: the first line (up to the first LF) is the aircraft title; a "|"
** in it splits it into the title at start and the title the host switches
** to later, which makes the module initialise again.  Everything after the
** first LF is TARVEX5.cfg, byte for byte (up to a megabyte), read by the
** platform's own configuration reader at every initialisation.  An
** initialisation slower than the fuzz host allows is a finding: a big file
** is no reason for a simulator to freeze.
**
** The cockpit around it is always the same and busy enough that whatever
** the configuration switches on has something to do: every simulator
** variable holds a value, the identity texts are there, two EPIC devices
** report axis events, four joysticks are connected (later one fails for a
** while and one for good), buttons of two joysticks are pressed and let go,
** and the Varnel MCP mode word goes on and off again.
*/
#include <cstring>

#include "fuzz/fuzzhost.h"
#include "fuzz/targets.h"
#include "host/layout.h"
#include "platform/os.h"

namespace tvxfuzz {

namespace {

void fillSimulator(uint32_t salt) {
  for (uint32_t t = 1; t < kTokens; t++) {
    fuzzHostSetSimDouble(t, static_cast<double>((t * 37 + salt) % 1000) - 200.0);
  }
  const uint8_t text[4] = {'K', 'S', 'E', 'A'};
  for (int i = 0; i < fuzzHostTextTokenCount(); i++) fuzzHostSetText(fuzzHostTextToken(i), text);
}

void connectJoysticks(uint32_t salt) {
  for (int j = 0; j < 4; j++) {
    H.joy[j].result = 0;
    for (int f = 0; f < 9; f++) H.joy[j].fields[f] = (salt * 4099 + j * 977 + f * 131) & 0xFFFF;
  }
}

/* Axis values of the card: X of joystick 4, U of joystick 0, the hat of
** joystick 5 in its three encodings, and an event that is only logged. */
void queueCardEvents(uint8_t data) {
  const uint8_t events[][8] = {
      {0, 0xA1, 0x00, data, 0x01, 0, 0, 0}, {0, 0xA1, 0x30, data, 0, 0, 0, 0},
      {0, 0xA3, 0x05, data, 0, 0, 0, 0},    {0, 0xA3, 0x35, data, 0x10, 0, 0, 0},
      {0, 0xA3, 0x55, data, 0x30, 0, 0, 0}, {0, 0xA4, 1, 2, 3, 4, 5, 6},
  };
  for (const auto& e : events) {
    fuzzHostQueueEvent(1, e);
    fuzzHostQueueEvent(2, e);
  }
}

}  // namespace

void configInit() {
  fuzzHostInit("config");
}

void configRun(const uint8_t* data, size_t size) {
  const uint8_t* lf = static_cast<const uint8_t*>(memchr(data, '\n', size));
  size_t titleEnd = lf ? static_cast<size_t>(lf - data) : size;
  size_t configStart = lf ? titleEnd + 1 : size;
  const uint8_t* bar = static_cast<const uint8_t*>(memchr(data, '|', titleEnd));
  size_t firstEnd = bar ? static_cast<size_t>(bar - data) : titleEnd;

  fuzzHostReset(0);
  fuzzHostWriteConfig(0, data + configStart, size - configStart);
  fuzzHostSetTitle(data, firstEnd);
  fillSimulator(0);
  connectJoysticks(1);
  queueCardEvents(0x20);

  fuzzHostStart();
  fuzzHostCycles(2);

  fuzzHostSetOffsetWord(tvx::kOffsetVmcpMode, 1);
  H.buttons[0] = 0x0000802F;
  H.buttons[1] = 0x00000021;
  fillSimulator(7);
  connectJoysticks(2);
  queueCardEvents(0x90);
  fuzzHostCycles(3);

  if (bar) fuzzHostSetTitle(bar + 1, titleEnd - firstEnd - 1);
  H.buttons[0] = 0;
  H.joy[1].result = 6;
  H.joy[2].result = tvx::kJoyErrParms;
  fuzzHostCycles(2);

  fuzzHostSetOffsetWord(tvx::kOffsetVmcpMode, 0);
  H.buttons[1] = 0;
  H.joy[1].result = 0;
  fuzzHostCycles(2);

  fuzzHostStop();
  fuzzHostCheckStopped();
}

}  // namespace tvxfuzz

TVX_FUZZ_ENTRY(tvxfuzz::configInit, tvxfuzz::configRun)
