/*
** describe.h: plain-language descriptions of the module's configuration
** state, for the configuration check.
**
** Each function reads the module's tables or settings as they are now and
** says in a few words what they mean for the cockpit.  They only read.
*/
#pragma once
#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "config/assign.h"
#include "config/valuedefs.h"
#include "tools/format.h"

namespace tvxcheck {

using tvxtools::format;

std::string upperCase(const std::string& text);

/* Group words covering bits, chosen among the words whose bits are all in
** active (the widest first), so that "2JET" is named rather than "1JET";
** bits no word names are shown in hexadecimal. */
std::string groupWords(uint32_t bits, uint32_t active);

/* Where a record goes and what it shows there: "PH 12, direction", "QP 62,
** flag", a log-only record, or the output it is part of. */
std::string recordTarget(int index);

/* The variable name of a record: its token name, or the VMCP name of a
** host-word record. */
std::string recordName(const tvx::ValueDef& r);

/* A record's scale from the configuration, "" when it has none. */
std::string scaleText(const tvx::ValueChoice& r);

/* Index of the record a variable key reaches (first with the token and a
** PH or QP number that is not negative), or -1. */
int keyRecord(uint32_t tokenId);

/* The axis letter an assignment names, as the configuration writes it
** (P for the point-of-view hat). */
char eventAxisLetter(const tvx::AxisEventChoice& c);
char axisActionLetter(int32_t assignment);

/* Assignments as they stand. */
/* By EventTable and ButtonActionTable row. */
std::string axisText(int i);
std::string buttonText(int i);
std::string hostReadText(int slot);

}  // namespace tvxcheck
