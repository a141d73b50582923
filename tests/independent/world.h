/*
** The simulated world of one run: simulator values by token id and the
** words a test puts into the host's two data areas.  The child process
** applies it to the host library; the predictor reads the same values,
** so what the module is given and what the prediction assumes cannot
** drift apart.
*/
#ifndef INDEP_WORLD_H
#define INDEP_WORLD_H

#include <cstdint>
#include <cstring>
#include <map>

namespace indep {

struct World {
  std::map<uint32_t, uint64_t> sim;            /* token -> 8 value bytes */
  std::map<uint32_t, uint16_t> primaryWords;   /* host offset -> word */
  std::map<uint32_t, uint16_t> offsetWords;

  void setDouble(uint32_t token, double v) {
    uint64_t b;
    memcpy(&b, &v, 8);
    sim[token] = b;
  }
  void setBits(uint32_t token, uint64_t bits) { sim[token] = bits; }

  uint64_t simBits(uint32_t token) const {
    auto it = sim.find(token);
    return it == sim.end() ? 0 : it->second;
  }
  uint16_t primaryWord(uint32_t offset) const {
    auto it = primaryWords.find(offset);
    return it == primaryWords.end() ? 0 : it->second;
  }
  uint16_t offsetWord(uint32_t offset) const {
    auto it = offsetWords.find(offset);
    return it == offsetWords.end() ? 0 : it->second;
  }
};

} // namespace indep

#endif
