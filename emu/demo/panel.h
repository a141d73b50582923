/*
** panel.h: the virtual panel: what the emulated EPIC card shows, named.
**
** The card only knows numbers: for each PH number the four data bytes it
** last received, and the QP numbers in the order received.  The panel
** puts names on them from the module's catalogue: the row of the value
** table that drives a PH number, or whose QP numbers (its epicNumber and
** the states above it) a QP number falls in.  Where several rows share a
** number, the one whose simulator variable the module registered wins, so
** the names follow the configuration that ran.
**
** Digits are read as a cockpit display shows them (emu/host/display.h).
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emu/host/display.h"

namespace tvxhost {
struct CardControl;
}

namespace tvxdemo {

inline constexpr int kPhNumbers = 256;
inline constexpr int kMaxKeptQps = 4096;

/* What the card holds at one moment. */
struct CardState {
  bool received[kPhNumbers] = {};
  uint8_t bytes[kPhNumbers][4] = {};
  std::vector<int32_t> qps; /* as received, at most kMaxKeptQps */
  int32_t qpTotal = 0;      /* received in all, kept or not */
  /* For each of qps, the cycle after which the caller first saw it, where
  ** it kept track; readCard leaves it alone. */
  std::vector<uint32_t> qpCycles;
};

void readCard(const tvxhost::CardControl& card, CardState& out);
/* Only the PH part, for sampling every cycle. */
void readCardPh(const tvxhost::CardControl& card, CardState& out);

struct Display {
  int32_t ph = 0;
  std::string name;   /* variable name, or what else drives the number */
  int32_t format = 0; /* of the row; 0 when no row drives it */
  std::string units;  /* what the digits are in, "" when no row drives it */
  uint8_t bytes[4] = {};
  std::string text;   /* the characters shown */
};

/* A lamp changing state (to the same state, when sent again). */
struct LampChange {
  uint32_t cycle;
  int32_t state;
};

struct Lamp {
  int32_t qp = 0;     /* the row's first QP number */
  int32_t span = 2;   /* QP numbers it owns: qp .. qp + span - 1 */
  std::string name;
  int32_t format = 0;
  int32_t state = 0;  /* last QP number received minus qp */
  std::string stateText;
  bool lit = false;
  std::vector<LampChange> changes; /* when CardState::qpCycles is known */
};

struct Panel {
  std::vector<Display> displays; /* by PH number */
  std::vector<Lamp> lamps;       /* by QP number */
  std::string milestone;         /* the module's last QP 100..103, or "" */
  int32_t qpsNotKept = 0;        /* lamps may miss these */
};

/* registered: the token ids the module registered with the simulator. */
void buildPanel(const CardState& card, const std::vector<uint32_t>& registered, Panel& out);

/* How a display or a lamp reads, shared with the host's report. */
using tvxhost::displayText;
using tvxhost::displayValue;
using tvxhost::lampSpan;
using tvxhost::lampStateText;

}  // namespace tvxdemo
