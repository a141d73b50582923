/*
** suggest.cpp: keys the module never asked for: the range of a numbered
** key, or the nearest name it reads.
*/
#include <algorithm>

#include "config/keyfamilies.h"
#include "tools/check/collect.h"
#include "tools/check/describe.h"

namespace tvxcheck {
namespace {

/* The edit distance of a and b when it is at most limit, else limit + 1:
** a letter left out, one too many, one replaced, and two neighbours
** swapped (RESNED for RESEND) count one edit each.  A file may hold a
** great many unknown keys, each compared with every known name of about
** its length, so only the band of the table within limit of its diagonal
** is worked out, and the work stops as soon as a row is over the limit. */
size_t boundedDistance(const std::string& a, const std::string& b, size_t limit) {
  const size_t over = limit + 1;
  size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return over;
  /* Three rows: the one before the last for a swap, the last, this one. */
  static std::vector<size_t> rows[3];
  for (std::vector<size_t>& r : rows) {
    if (r.size() < b.size() + 2) r.resize(b.size() + 2);
  }
  std::vector<size_t>* twoBack = &rows[0];
  std::vector<size_t>* last = &rows[1];
  std::vector<size_t>* row = &rows[2];
  for (size_t j = 0; j <= b.size() + 1; j++) (*last)[j] = j <= limit ? j : over;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t from = i > limit ? i - limit : 1;
    size_t to = std::min(b.size(), i + limit);
    std::vector<size_t>& r = *row;
    const std::vector<size_t>& up = *last;
    r[from - 1] = from == 1 && i <= limit ? i : over;
    size_t rowBest = r[from - 1];
    for (size_t j = from; j <= to; j++) {
      size_t best = std::min(up[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), std::min(up[j], r[j - 1]) + 1);
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, (*twoBack)[j - 2] + 1);
      }
      r[j] = std::min(best, over);
      rowBest = std::min(rowBest, r[j]);
    }
    if (to < b.size()) r[to + 1] = over;
    if (rowBest > limit) return over;
    std::vector<size_t>* done = twoBack;
    twoBack = last;
    last = row;
    row = done;
  }
  return std::min((*last)[b.size()], over);
}

/* Numbered keys out of their range read as near misses of a valid one;
** saying the range helps more than a guess.  The names come from the
** module's numbered key families. */
struct NumberedKey {
  std::string prefix;   /* the name without its number */
  std::string range;
};

std::string withoutNumber(const std::string& name) {
  size_t end = name.find_last_not_of("0123456789");
  return name.substr(0, end + 1);
}

NumberedKey numberedKey(const char* what, const std::string& first, const std::string& last) {
  return {withoutNumber(first), std::string("the ") + what + " keys are " + first + " to " + last};
}

std::vector<NumberedKey> numberedKeys() {
  std::vector<NumberedKey> out;
  for (const tvx::KeyFamily& family : tvx::kKeyFamilies) {
    if (!family.numbered) continue;
    std::string first, last;
    tvx::forEachKey(family, [&first, &last](int32_t, const char* name) {
      last = name;
      if (first.empty()) first = last;
    });
    if (!first.empty()) out.push_back(numberedKey(family.what, first, last));
  }
  return out;
}

uint64_t characterSet(const std::string& name) {
  uint64_t set = 0;
  for (unsigned char c : name) {
    int bit = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 26 + c - '0' : c == '_' ? 36 : 37 + c % 27;
    set |= uint64_t{1} << bit;
  }
  return set;
}

}  // namespace

std::string unknownKeyText(const std::string& name) {
  std::string text = "unknown key: the module does not read it";
  std::string wanted = upperCase(name);
  static const std::vector<NumberedKey> kNumbered = numberedKeys();
  for (const NumberedKey& k : kNumbered) {
    if (wanted.rfind(k.prefix, 0) == 0) return text + "; " + k.range;
  }
  size_t best = 3;
  std::string suggestion;
  if (Rec->kindsByLength.empty()) {
    for (const auto& known : Rec->kinds) {
      if (!tvx::kKeyFamilies[known.second.family].suggested) continue;
      size_t n = known.first.size();
      if (Rec->kindsByLength.size() <= n) Rec->kindsByLength.resize(n + 1);
      Rec->kindsByLength[n].push_back({&known.first, characterSet(known.first)});
    }
  }
  /* The nearest name within two edits and within a third of the name's
  ** length; of equally near names the first in sorted order. */
  if (!wanted.empty()) {
    const size_t cap = std::min<size_t>(best - 1, (wanted.size() + 2) / 3 - 1);
    const uint64_t wantedSet = characterSet(wanted);
    const std::string* nearest = nullptr;
    size_t nearestDistance = cap;
    for (size_t n = wanted.size() > cap ? wanted.size() - cap : 0;
         n <= wanted.size() + cap && n < Rec->kindsByLength.size(); n++) {
      for (const KnownName& k : Rec->kindsByLength[n]) {
        /* An edit changes at most two characters of the set. */
        if (static_cast<size_t>(__builtin_popcountll(k.characters ^ wantedSet)) > 2 * nearestDistance) continue;
        const std::string* known = k.name;
        size_t d = boundedDistance(wanted, *known, nearestDistance);
        if (d > nearestDistance) continue;
        if (!nearest || d < nearestDistance || *known < *nearest) {
          nearest = known;
          nearestDistance = d;
        }
      }
    }
    if (nearest) suggestion = *nearest;
  }
  if (!suggestion.empty()) text += "; did you mean " + suggestion + "?";
  return text;
}

}  // namespace tvxcheck
