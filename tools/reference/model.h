/*
** model.h: what the configuration reference says, gathered from the
** module's own tables and computed with its own functions.
**
** Nothing here is typed in by hand that the module's tables already know:
** names, numbers, groups, formats, conversions and defaults come from the
** tables, and every example is what the module's encoder really sends for
** the example value.  Only the plain-language texts (what a format means,
** which unit a conversion stands for) are written here, in one place each.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tvxref {

/* One message as the encoder queued it. */
struct Sent {
  bool sent = false;
  bool qp = false;
  int number = 0;          /* PH number, or the QP number sent */
  uint8_t bytes[4] = {};   /* PH data bytes */
};

/* What a display shows for a PH message of a format: its digits as the
** card shows them and, where it says more, the 16-bit word. */
std::string phShown(int format, const Sent& s);

/* A value and what the card then gets. */
struct Example {
  std::string input;       /* scenario line(s) of the emulated host, or a description */
  std::string shows;       /* what the card shows */
};

struct ValueEntry {
  int row = 0;
  std::string name;        /* variable, or the VMCP name of a host word */
  uint32_t token = 0;
  bool hasKey = false;     /* a key of this name reaches this row */
  std::string keyElsewhere;  /* where the key of this name goes instead: "PH 113" */
  bool computed = false;   /* the module computes the value itself */
  std::string kind;        /* "PH", "QP", "log", "internal" */
  int number = -1;         /* PH or QP number; -1 none */
  int format = 0;
  std::vector<std::string> groups;   /* group words that turn it on */
  std::string groupNote;   /* when no word does */
  std::string parts;       /* continuation rows, "A + B" */
  std::string conversion;  /* factor, divisor, limit, host word */
  std::string units;       /* simulator unit -> display unit */
  std::string needs;       /* values the module reads with it */
  std::string gate;        /* when the digits stay blank */
  int period = 0;          /* the row's read period: read once in period + 1 cycles; 0 only on a full resend */
  std::vector<Example> examples;
};

struct FormatEntry {
  int number = 0;
  bool qp = false;
  std::string title;
  std::string meaning;
  std::vector<Example> examples;
  std::vector<std::string> usedBy;
};

struct GroupEntry {
  std::string word;
  uint32_t mask = 0;
  std::string effect;
  std::vector<std::string> turnsOn;  /* PH/QP values: "NAME (PH 10)" */
  int logOnly = 0;                   /* log-only rows it turns on */
};

struct KeyEntry {
  std::string name;
  std::string syntax;
  std::string meaning;
};

struct SettingEntry {
  std::string name;
  std::string kind;
  std::string defaultText;
  std::string values;
  std::string meaning;
  bool keptAcrossAircraft = false;
};

struct Reference {
  std::vector<ValueEntry> values;   /* PH and QP outputs, internal rows, log rows */
  std::vector<FormatEntry> formats;
  std::vector<GroupEntry> groups;
  std::vector<KeyEntry> events;
  KeyEntry kovrelWrite;
  KeyEntry kovrelRead;
  std::vector<KeyEntry> actions;
  std::vector<SettingEntry> settings;
  int hostReadSlots = 0;
  int writeEvents = 0;
};

/* Gather everything; uses (and afterwards resets) the module's state. */
Reference buildReference();

std::string markdownPage(const Reference& ref);
/* The page from its template (text with the marker the template names). */
std::string htmlPage(const Reference& ref, const std::string& pageTemplate);

}  // namespace tvxref
