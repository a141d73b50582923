/*
** answers.cpp: the keys of one section, read at once and answered from memory.
**
** Two fixed tables.  The names: every key name the module's readers ask
** for, learned once by letting them ask in a dry run, and found again by a
** hash of their upper-case letters (key names match without regard to
** case).  The answers: one per name, for the section last read, with the
** values themselves in a pool.  A name the tables could not take, or a
** value the pool could not take, is simply not answered here, and the
** question goes to the platform (the pool has room for every name's
** longest value, so only a name the tables could not take goes there).
*/
#include "config/answers.h"

#include <cstring>

#include "config/settings.h"
#include "platform/os.h"

namespace tvx {

namespace {

constexpr int kMaxNames = 1536;
constexpr uint32_t kNamePoolSize = 48 * 1024;
constexpr uint32_t kBuckets = 4096;               /* a power of two, over 2 × kMaxNames */
/* Room for the longest value of every name: a section whose keys did not
** fit would send the rest to the platform one by one, each question a pass
** over the section, and a file of long values would freeze the host. */
constexpr uint32_t kValuePoolSize = kMaxNames * (kValueSize - 1);

static_assert(kValueSize <= kProfileValueMax, "values fit the platform's answers");

/* ---- the names ------------------------------------------------------------ */

struct NameTable {
  bool learning;
  bool learned;
  int count;
  uint32_t longest;
  uint32_t poolUsed;
  uint32_t offset[kMaxNames];
  uint16_t length[kMaxNames];
  uint16_t bucket[kBuckets];                      /* slot + 1; 0 = empty */
  char pool[kNamePoolSize];
};

NameTable Names;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

uint32_t nameHash(const char* name, uint32_t length) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; i++) {
    h ^= static_cast<uint8_t>(upper(name[i]));
    h *= 16777619u;
  }
  return h;
}

bool sameName(int slot, const char* name, uint32_t length) {
  if (Names.length[slot] != length) return false;
  const char* known = Names.pool + Names.offset[slot];
  for (uint32_t i = 0; i < length; i++) {
    if (upper(known[i]) != upper(name[i])) return false;
  }
  return true;
}

/* The bucket where name is, or the empty one where it would go. */
uint32_t bucketOf(const char* name, uint32_t length) {
  uint32_t b = nameHash(name, length) & (kBuckets - 1);
  while (Names.bucket[b] != 0 && !sameName(Names.bucket[b] - 1, name, length)) {
    b = (b + 1) & (kBuckets - 1);
  }
  return b;
}

int32_t slotOfName(const char* name, uint32_t length) {
  if (!Names.learned || length == 0 || length > Names.longest) return -1;
  uint16_t entry = Names.bucket[bucketOf(name, length)];
  return entry == 0 ? -1 : entry - 1;
}

/* ---- the answers of the section read --------------------------------------- */

enum AnswerState : uint8_t {
  kNotInSection = 0,
  kKept = 1,          /* the value is in the pool ("" for a key without one) */
  kAskPlatform = 2,   /* in the section, but its answer is not kept here */
};

struct Answer {
  uint32_t offset;
  uint8_t length;
  uint8_t state;
  uint8_t inLaterSection;
};
static_assert(kValueSize - 1 <= 0xFF, "a value's length fits its byte");

/* A mark of each key name the platform handed over while reading the
** section, wanted or not, in its first section or a later one.  Most of
** the module's questions are about keys the section does not hold; a name
** without a mark is answered "not there" without looking it up, which
** would cost a hash and a comparison of the whole name every time.  The
** mark takes the length and three letters (without regard to case), so it
** is the same for every spelling the platform would match.  A name with a
** mark may still be absent: it is looked up in full. */
constexpr uint32_t kMarks = 1u << 16;          /* a power of two */

uint32_t nameMark(const char* name, uint32_t length) {
  uint32_t m = length;
  m = m * 31 + static_cast<uint8_t>(upper(name[0]));
  m = m * 31 + static_cast<uint8_t>(upper(name[length / 2]));
  m = m * 31 + static_cast<uint8_t>(upper(name[length - 1]));
  return m & (kMarks - 1);
}

struct SectionAnswers {
  bool held;
  bool complete;
  char section[kValueSize];
  uint32_t poolUsed;
  uint64_t marks[kMarks / 64];
  Answer answer[kMaxNames];
  char pool[kValuePoolSize];
};

SectionAnswers Read;

/* The answer of a name the section does not hold. */
constexpr Answer kNotHeld = {0, 0, kNotInSection, 0};

void markName(const char* name, uint32_t length) {
  uint32_t m = nameMark(name, length);
  Read.marks[m / 64] |= uint64_t{1} << (m % 64);
}

bool isMarked(const char* name, uint32_t length) {
  uint32_t m = nameMark(name, length);
  return (Read.marks[m / 64] >> (m % 64)) & 1;
}

int32_t slotOfForPlatform(void* /*context*/, const char* name, uint32_t length) {
  if (length > 0) markName(name, length);
  return slotOfName(name, length);
}

/* The first key of a name in the section is the one read. */
void takeAnswer(void* /*context*/, int32_t slot, const char* value, uint32_t length,
                int inFirst) {
  if (slot < 0 || slot >= Names.count) return;
  Answer& a = Read.answer[slot];
  if (!inFirst) {
    a.inLaterSection = 1;
    return;
  }
  if (a.state != kNotInSection) return;
  if (length > kValueSize - 1) length = kValueSize - 1;
  if (!value || Read.poolUsed + length > kValuePoolSize) {
    a.state = kAskPlatform;
    Read.complete = false;
    return;
  }
  memcpy(Read.pool + Read.poolUsed, value, length);
  a.offset = Read.poolUsed;
  a.length = static_cast<uint8_t>(length);
  a.state = kKept;
  Read.poolUsed += length;
}

void clearAnswers() {
  Read.held = false;
  Read.complete = false;
  Read.section[0] = 0;
  Read.poolUsed = 0;
  memset(Read.marks, 0, sizeof Read.marks);
  memset(Read.answer, 0, sizeof Read.answer);
}

/* The answer of key when the section read is section and key is a learned
** name, or a name that no key of the section has; null otherwise.  The
** platform hands over every key of the section whose name is no longer
** than the longest learned one, so a name of that length without a mark is
** not in the section: profileString would say so too.  (This holds for the
** names the module asks, all of them printable ASCII without blanks around
** them.) */
const Answer* answerFor(const char* section, const char* key) {
  if (!Read.held || strcmp(section, Read.section) != 0) return nullptr;
  uint32_t length = static_cast<uint32_t>(strlen(key));
  if (length == 0 || length > Names.longest) return nullptr;
  if (!isMarked(key, length)) return &kNotHeld;
  int32_t slot = slotOfName(key, length);
  return slot < 0 ? nullptr : &Read.answer[slot];
}

}  // namespace

/* ---- learning -------------------------------------------------------------- */

void answersLearnBegin() {
  memset(&Names, 0, sizeof Names);
  clearAnswers();
  Names.learning = true;
}

void answersLearnName(const char* key) {
  if (!Names.learning || !key) return;
  uint32_t length = static_cast<uint32_t>(strlen(key));
  /* A comment line's name is never handed over by the platform. */
  if (length == 0 || length >= kValueSize || key[0] == ';') return;
  uint32_t b = bucketOf(key, length);
  if (Names.bucket[b] != 0) return;                      /* known already */
  /* A name that does not fit is not learned: it is asked of the platform. */
  if (Names.count == kMaxNames || Names.poolUsed + length > kNamePoolSize) return;
  int slot = Names.count++;
  memcpy(Names.pool + Names.poolUsed, key, length);
  Names.offset[slot] = Names.poolUsed;
  Names.length[slot] = static_cast<uint16_t>(length);
  Names.poolUsed += length;
  Names.bucket[b] = static_cast<uint16_t>(slot + 1);
  if (length > Names.longest) Names.longest = length;
}

void answersLearnEnd() {
  Names.learning = false;
  Names.learned = true;
}


bool answersKnowNames() { return Names.learned; }

/* ---- reading and answering ----------------------------------------------------- */

int answersRead(const char* section, const char* path) {
  clearAnswers();
  const OsMethods& m = os();
  size_t length = strlen(section);
  if (!Names.learned || !m.profileReadSection || length >= sizeof Read.section) return 0;
  memcpy(Read.section, section, length + 1);
  Read.complete = true;
  ProfileKeys keys = {nullptr, kValueSize, Names.longest, slotOfForPlatform, takeAnswer};
  if (!m.profileReadSection(section, &keys, path)) {
    clearAnswers();
    return 0;
  }
  Read.held = true;
  return Read.complete ? 1 : 0;
}

void answersForget() { clearAnswers(); }

int answersLookup(const char* section, const char* key, char* value, uint32_t valueSize,
                  uint32_t* length) {
  const Answer* a = answerFor(section, key);
  if (!a || a->state == kAskPlatform || valueSize == 0) return 0;
  uint32_t n = a->state == kKept ? a->length : 0;
  if (n > valueSize - 1) n = valueSize - 1;
  memcpy(value, Read.pool + a->offset, n);
  value[n] = 0;
  *length = n;
  return 1;
}

int answersHasKey(const char* section, const char* key) {
  const Answer* a = answerFor(section, key);
  if (!a) return -1;
  return (a->state != kNotInSection || a->inLaterSection) ? 1 : 0;
}

bool answersComplete() { return Read.held && Read.complete; }

void answersResetState() {
  memset(&Names, 0, sizeof Names);
  clearAnswers();
}

}  // namespace tvx
