/*
** testkit.h: an in-process host for tests that call the module's code
** directly.
**
** TestHost plays everything outside the module: the host block with its two
** data areas and the panel function table (backed by simulator variables set
** by token id), the four host functions (recording every call), a fake EPIC
** card (recording every library call), a controllable clock, and a fresh
** folder holding the module path, TARVEX5.cfg and TARVEX5.log.
**
** Only one TestHost may exist at a time: the module's state is global.  Its
** constructor puts the module back to its load-time state.
*/
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os.h"

namespace tvxtest {

struct CardCall {
  std::string fn;                 /* "OpenDevice", "SendQP", ... */
  std::vector<int32_t> args;
};

struct HostWrite {
  uint32_t offset;
  std::vector<uint8_t> bytes;
};

class TestHost {
 public:
  TestHost();
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  /* ---- host data -------------------------------------------------------- */
  std::vector<uint8_t> primary;   /* 0x10000 bytes */
  std::vector<uint8_t> offsets;   /* 0x10000 bytes */
  void* block[8] = {};
  void* panel[48] = {};
  void setTitle(const std::string& title);
  void setOffsetWord(uint32_t offset, uint16_t v);
  void setPrimaryWord(uint32_t offset, uint16_t v);
  uint16_t primaryWordAt(uint32_t offset) const;

  /* ---- simulator variables ---------------------------------------------- */
  std::map<uint32_t, std::array<uint8_t, 8>> sim;
  std::vector<uint32_t> registered;        /* token ids, in call order */
  void setSim(uint32_t token, double v);
  void setSimRaw(uint32_t token, uint64_t raw);

  /* ---- host functions ---------------------------------------------------- */
  bool hostPresent = true;                 /* a KOVREL4 module is loaded */
  std::vector<std::pair<int32_t, int32_t>> events;   /* ExSendEvent */
  std::vector<HostWrite> writes;                     /* ExWriteStateData */
  uint32_t buttons[16] = {};
  int32_t buttonCheckResult = 1;

  /* ---- joystick readings ------------------------------------------------ */
  /* joyResult[j] is returned by joyGetPosEx for joystick j; joy[j] is the
  ** reading on success.  Default: every joystick fails with 165. */
  uint32_t joyResult[16];
  tvx::JoyInfoEx joy[16] = {};

  /* ---- fake EPIC card ---------------------------------------------------- */
  bool cardPresent = true;                 /* the library can be loaded */
  std::string cardMissingExport;           /* e.g. "GetEvent" */
  bool devicePresent[5] = {false, true, false, false, false};
  uint32_t sendDelayMs = 0;                /* each send advances the clock */
  std::vector<CardCall> cardCalls;
  std::map<int32_t, std::vector<std::array<uint8_t, 8>>> cardEvents; /* by handle */
  std::vector<CardCall> cardCallsOf(const std::string& fn) const;
  /* QP numbers and PH records sent to a handle, in order. */
  std::vector<int32_t> qpsSent(int32_t handle = -1) const;

  /* ---- clock ------------------------------------------------------------ */
  uint32_t clock = 1000;

  /* ---- files ------------------------------------------------------------- */
  std::string dir;                         /* fresh folder of the module */
  std::string modulePath() const;          /* dir + "/TARVEX5.so" */
  std::string configPath() const;
  std::string logPath() const;
  void writeConfig(const std::string& text);
  std::string readConfig() const;
  std::string log() const;                 /* the whole log file */
  std::vector<std::string> logLines() const;   /* split at "\r\n" */

  /* ---- driving the module ------------------------------------------------ */
  void start();      /* TarvexStart with the block */
  void cycle(int n = 1);   /* TarvexChainYY n times */
  void stop();       /* TarvexStop */

  static TestHost* current;
  tvx::OsMethods methods;
};

/* Log lines with the 9-column time stamp replaced by "T". */
std::string maskStamps(const std::string& log);

}  // namespace tvxtest
