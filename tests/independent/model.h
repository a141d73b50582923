/*
** An independent model of what the module does with its value
** definitions: the dependency and registration passes of an
** initialisation, and the value pass of a cycle (read schedule, computed
** values, change detection, encoding into PH and QP messages, log-only
** records and the log lines of each).  Varnel MCP mode, scales and host
** reads are outside the model: the tests that use it configure none.
**
** The model runs on the harness's own table transcription and the same
** World the module is given, and yields, per cycle, the messages the card
** must receive and the log lines the module must write, in order.
*/
#ifndef INDEP_MODEL_H
#define INDEP_MODEL_H

#include "table.h"
#include "world.h"

#include <string>
#include <vector>

namespace indep {

/* One output of the value pass. */
struct Emit {
  int row = 0;
  std::string message;              /* "PH n b0 b1 b2 b3" or "QP n"; "" for log only */
  std::vector<std::string> log;     /* expected lines, time stamp as "@" */
  bool computed = false;            /* value's bit pattern printed by the module may
                                       differ in the last place: compare without it */
};

struct ModelSettings {
  int log = 0;
  int logVmcp = 0;
  int maxScanFrequency = -1;
};

class Model {
public:
  explicit Model(const World &world);

  /* An initialisation: reset the state bits, take the groups mask that
  ** the configuration produced, run the dependency pass.  The next cycle
  ** resends everything. */
  void initialise(uint32_t activeGroups, const ModelSettings &settings);

  /* Tokens registered by the last initialisation, in order. */
  std::vector<uint32_t> registrations() const;

  /* Rows active after the last initialisation. */
  bool active(int row) const;

  /* One value pass. */
  std::vector<Emit> cycle();

  /* Values change between cycles. */
  void setWorld(const World &world) { world_ = world; }

  /* Rows whose converted number lay within rounding noise of a half:
  ** the module may round them either way, so a test must avoid them. */
  const std::vector<int> &ambiguousRows() const { return ambiguous_; }

private:
  struct Rec {
    Row def;
    uint32_t groups;
    uint64_t value = 0, lastValue = 0;
    uint32_t lastSent = 0;
    int scanCount;
  };

  World world_;
  std::vector<Rec> recs_;
  uint32_t active_ = 0xA0000001;
  ModelSettings settings_;
  bool resendAll_ = true;
  uint64_t shared_[44] = {};
  uint32_t changeBits_[2] = {};
  int radio_[3] = {-1, -1, -1};
  std::vector<int> ambiguous_;

  int end() const { return (int)recs_.size(); }
  bool sendable(const Rec &r) const { return (r.groups & active_ & 0xDFFFFFFF) != 0; }
  void enable(bool internal, uint32_t token);
  void refresh(Rec &r);
  double slot(int s) const;
  void store(int s, uint64_t bits);
  void compute(Rec &r);
  bool encodePh(int i, uint8_t b[4]);
  bool encodeSpecial(int i, uint8_t b[4], bool &handled);
  bool encodeCommon(int i, uint8_t b[4]);
  bool sendValue(int i, Emit &out);
  std::string valueText(const Rec &r, const char *label) const;
};

double asDouble(uint64_t bits);
uint64_t asBits(double v);

} // namespace indep

#endif
