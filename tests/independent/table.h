/*
** The harness's own transcription of the module's built-in tables: the
** 910 value definitions (the output rows as written, the log-only rows
** expanded from their rules), the simulator variable names, the VMCP
** value names, the group words and the start-up dependency table.  The
** tests predict what the module must register, send and log from these
** rows alone.
*/
#ifndef INDEP_TABLE_H
#define INDEP_TABLE_H

#include <cstdint>
#include <vector>

namespace indep {

struct Row {
  int row;
  uint32_t token;
  int kind;          /* 1 PH, 2 QP, 3/4/5 log only, -1 continuation */
  int epic;
  int format;
  uint32_t groups;
  int period;
  int phase;
  double factor;
  double divisor;
  int limit;
  int sharedSlot;
  int gate;
  uint32_t substituteOffset;
  uint32_t vmcpName;   /* 0x8000 = none */
  uint32_t hostOffset;
  uint32_t hostMul;
  int hostDiv;
  uint32_t hostMask;
  uint32_t hostMatch;
};

const int kRowCount = 910;
const int kTokenCount = 880;

/* All 910 rows in table order. */
const std::vector<Row> &valueRows();

/* Name of a token id ("" for 0, 1 and 862 and out of range). */
const char *tokenName(uint32_t token);

/* Name of a VMCP value index 0..59. */
const char *vmcpName(uint32_t index);

/* Mask of a group word as the Sets key knows it; 0 when unknown. */
uint32_t groupMask(const char *word);

/* One line of the start-up dependency table. */
struct Dependency {
  uint32_t token;        /* token of the active record */
  bool internal;         /* enable the internal record rather than the output one */
  uint32_t enables[7];   /* tokens enabled, in order, 0-terminated */
};
const std::vector<Dependency> &dependencyTable();

} // namespace indep

#endif
