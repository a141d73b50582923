/*
** display.h: what the EPIC card's displays and lamps show, named.
**
** The card only knows numbers: four data bytes per PH number and the QP
** numbers received.  These functions read them as a cockpit shows them,
** by the format of the value-table row that drives the number: two
** decimal digit pairs, with a sign for the signed formats, the
** transponder's octal digits one per byte, identity texts as characters,
** and lamps by their state.  The host's report and the demo's panel both
** use them, so the two never disagree on what a display shows.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tvx {
struct ValueDef;
}

namespace tvxhost {

/* Index of the value-table row that drives a PH number (kind PH) or owns a
** QP number (kind QP), -1 for none.  Where rows share a number, the one
** whose variable the module registered (registered[token]) wins. */
int rowFor(int32_t kind, int32_t number, const std::vector<bool>& registered);

/* The variable name of a row, or what else drives it. */
std::string rowName(const tvx::ValueDef& row);

/* QP numbers a lamp row of this format owns; 0 for a format that sends no
** QP number. */
int32_t lampSpan(int32_t format);
/* "off", "on", "middle" or "state N" for a lamp state. */
std::string lampStateText(int32_t format, int32_t state);

/* The characters a display shows for a PH row format and data bytes. */
std::string displayText(int32_t format, const uint8_t bytes[4]);
/* The number a display shows, for plots; false when its digits are blank. */
bool displayValue(int32_t format, const uint8_t bytes[4], double& out);

/* A conversion of the value table whose numbers say the simulator's unit
** ("metres, shown in feet"), with a typical value in that unit. */
struct NamedConversion {
  double factor;
  double divisor;
  const char* units;
  double sample;
};
const NamedConversion* namedConversion(const tvx::ValueDef& row);

/* What unit a row's value comes in and how a display shows it, in words;
** from its conversion, its format or its variable's name. */
std::string valueUnits(const tvx::ValueDef& row);

}  // namespace tvxhost
