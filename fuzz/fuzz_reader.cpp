/*
** fuzz_reader.cpp: the configuration reader alone, a whole section read at
** once against the same questions asked key by key.
**
** The module reads each section it processes in one pass
** (profileReadSection) and answers its questions from what that pass
** handed over; it deletes the obsolete keys several at a time
** (profileDeleteKeys).  Both promise exactly what the key-by-key methods
** would do, and this target holds them to it on any file:
**
**   - for one section, chosen by the input among those of the file (the
**     first six), the first one in lower case, "All" and " All", the pass
**     wanting the key names of the file (the first 48, each in three
**     letter cases) and some of the module's own names: it reads a section
**     whose name has no blanks around it and declines one that has; a name
**     it hands over for the section gets profileString's answer, and a
**     name it does not gets profileString's "not there";
**   - a name it saw in the section or in a later section of that name is
**     what profileDeleteKey finds and deletes (on a copy of the file), and
**     no other name is (asked for one letter case of each name, or for
**     all three);
**   - profileDeleteKeys of a list of names (repeats, letter-case variants
**     and names of no key among them) leaves the same bytes, and reports
**     the same keys deleted, as one profileDeleteKey per name in order.
**
** One section per input, not all of them: the questions of a section cost
** a pass over the file each, the sections of one file mostly reach the
** same code, and the fuzzer reaches the others by changing byte 1.
**
** Input: four bytes, then the file.
**   byte 0  the value buffer of the questions: % 4 = 0 or 1: 255 (the
**           module's), 2: 256 (the largest), 3: 1 + byte / 4 (values cut)
**   byte 1  bits 0-6: the section checked, among those above; bit 7:
**           deletions asked in every letter case of a name
**   byte 2  how many names it takes: 1 + byte % 64
**   byte 3  the seed of their choice
**
** The files are kept in memory (memfiles.h): the reader's own code runs
** as over any file, without a system call per question.
*/
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/fuzzhost.h"
#include "fuzz/memfiles.h"
#include "fuzz/targets.h"
#include "platform/os.h"

namespace tvxfuzz {

namespace {

/* Enough names and sections to cover what a mutation touches, few enough
** that a file of a thousand lines still runs fast. */
constexpr size_t kMaxFileNames = 48;
constexpr size_t kMaxFileSections = 6;

const char* const kModuleNames[] = {"Log", "EPIC", "Sets", "AIRSPEED", "MouseScale", "Mouse5",
                                    "AxisReads", "KOVREL_WRITE_1"};

std::string FilePath, CopyPath, AtOncePath, OneByOnePath;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1A';
}

std::string trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && isBlank(text[start])) start++;
  while (end > start && isBlank(text[end - 1])) end--;
  return text.substr(start, end - start);
}

std::string upTo(const std::string& text, char c) { return text.substr(0, text.find(c)); }

std::string inCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void addOnce(std::vector<std::string>& list, const std::string& s) {
  for (const std::string& known : list) {
    if (known == s) return;
  }
  list.push_back(s);
}

/* The file's lines: a line ends at CR or LF, each on its own. */
template <typename Each>
void forEachLine(const std::string& bytes, Each each) {
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); i++) {
    if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
      each(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
}

/* Key names as the module could ask them: a line's text before its first
** "=", up to a NUL, trimmed, in its own, upper and lower case. */
std::vector<std::string> namesIn(const std::string& bytes) {
  std::vector<std::string> names;
  forEachLine(bytes, [&](const std::string& line) {
    if (names.size() >= 3 * kMaxFileNames) return;
    std::string name = trimmed(upTo(upTo(line, '='), '\0'));
    if (name.empty() || name.size() >= tvx::kProfileValueMax) return;
    addOnce(names, name);
    addOnce(names, inCase(name, true));
    addOnce(names, inCase(name, false));
  });
  for (const char* name : kModuleNames) addOnce(names, name);
  return names;
}

std::vector<std::string> sectionsIn(const std::string& bytes) {
  std::vector<std::string> sections;
  forEachLine(bytes, [&](const std::string& line) {
    if (sections.size() >= kMaxFileSections) return;
    std::string text = trimmed(line);
    size_t close = text.rfind(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos || close == 0) return;
    std::string name = upTo(trimmed(text.substr(1, close - 1)), '\0');
    if (!name.empty()) addOnce(sections, name);
  });
  if (!sections.empty()) addOnce(sections, inCase(sections.front(), false));
  for (const char* name : {"All", " All"}) addOnce(sections, name);
  return sections;
}

void writeFile(const std::string& path, const std::string& bytes) {
  memFilesWrite(path, bytes);
  /* A file changed behind the reader's back is a new file to it. */
  tvx::osResetState();
}

std::string readFile(const std::string& path) { return memFilesRead(path); }

std::string shown(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes.substr(0, 300)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return bytes.size() > 300 ? out + "..." : out;
}

[[noreturn]] void disagree(const char* what, const std::string& section, const std::string& name,
                           const std::string& atOnce, const std::string& keyByKey) {
  fprintf(stderr,
          "tarvex fuzz reader: %s\n  section \"%s\", name \"%s\"\n  at once:    \"%s\"\n"
          "  key by key: \"%s\"\n",
          what, shown(section).c_str(), shown(name).c_str(), shown(atOnce).c_str(),
          shown(keyByKey).c_str());
  abort();
}

/* What a section read handed over, per wanted name; letter-case variants
** of a name share its slot, as in the module, and the first key of a name
** in the section is the one that counts. */
struct Sink {
  const std::vector<std::string>* names;
  uint32_t valueSize;
  std::vector<std::string> upper;
  std::vector<uint8_t> inFirst, later;
  std::vector<std::string> value;
  const char* fault = nullptr;

  static int32_t slotOf(void* context, const char* name, uint32_t length) {
    auto* s = static_cast<Sink*>(context);
    std::string key = inCase(std::string(name, length), true);
    for (size_t i = 0; i < s->upper.size(); i++) {
      if (s->upper[i] == key) return static_cast<int32_t>(i);
    }
    return -1;
  }

  static void take(void* context, int32_t slot, const char* value, uint32_t length, int first) {
    auto* s = static_cast<Sink*>(context);
    if (slot < 0 || static_cast<size_t>(slot) >= s->upper.size()) {
      s->fault = "a slot the sink never gave";
      return;
    }
    if (!first) {
      if (value) s->fault = "a value for a key of a later section";
      s->later[slot] = 1;
      return;
    }
    if (!value) {
      s->fault = "no value for a key of the section (the reader can always tell it)";
      return;
    }
    if (strlen(value) != length || length >= s->valueSize) {
      s->fault = "a value whose length is not its own or does not fit the buffer";
      return;
    }
    if (s->inFirst[slot]) return;
    s->inFirst[slot] = 1;
    s->value[slot] = std::string(value, length);
  }

  int read(const tvx::OsMethods& m, const std::string& section) {
    upper.clear();
    uint32_t longest = 0;
    for (const std::string& n : *names) {
      upper.push_back(inCase(n, true));
      if (n.size() > longest) longest = static_cast<uint32_t>(n.size());
    }
    inFirst.assign(upper.size(), 0);
    later.assign(upper.size(), 0);
    value.assign(upper.size(), "");
    fault = nullptr;
    tvx::ProfileKeys keys = {this, valueSize, longest, slotOf, take};
    return m.profileReadSection(section.c_str(), &keys, FilePath.c_str());
  }
};

void checkSection(const tvx::OsMethods& m, const std::string& bytes, const std::string& section,
                  const std::vector<std::string>& names, uint32_t valueSize, bool everyCase) {
  Sink sink{&names, valueSize};
  int whole = sink.read(m, section);
  if (sink.fault) disagree(sink.fault, section, "", "", "");
  bool plain = trimmed(section) == section;
  if (whole != (plain ? 1 : 0)) {
    disagree(plain ? "a section without blanks around its name declined"
                   : "a section with blanks around its name read at once",
             section, "", std::to_string(whole), plain ? "1" : "0");
  }
  if (!whole) return;
  std::vector<char> out(valueSize + 1);
  std::vector<uint8_t> deletionAsked(names.size(), 0);
  for (const std::string& name : names) {
    int32_t slot = Sink::slotOf(&sink, name.data(), static_cast<uint32_t>(name.size()));
    memset(out.data(), '#', out.size());
    uint32_t length =
        m.profileString(section.c_str(), name.c_str(), out.data(), valueSize, FilePath.c_str());
    std::string answer(out.data());
    if (sink.value[slot] != answer) {
      disagree("the value differs", section, name, sink.value[slot], answer);
    }
    if (length != answer.size()) {
      disagree("profileString's length is not that of its answer", section, name,
               std::to_string(answer.size()), std::to_string(length));
    }
    /* Each deletion opens the file; the letter cases of a name share
    ** the reader's matching, so one of them will mostly do. */
    if (deletionAsked[slot] && !everyCase) continue;
    deletionAsked[slot] = 1;
    bool seen = sink.inFirst[slot] || sink.later[slot];
    int deleted = m.profileDeleteKey(section.c_str(), name.c_str(), CopyPath.c_str());
    if (seen != (deleted == 1)) {
      disagree("what a deletion finds differs", section, name, seen ? "present" : "absent",
               deleted == 1 ? "deleted" : "not deleted");
    }
    if (deleted) writeFile(CopyPath, bytes);
  }
}

/* A small generator for the choice of names: the same input, the same
** choice. */
struct Choice {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

void checkSeveralDeletions(const tvx::OsMethods& m, const std::string& bytes,
                           const std::string& section, const std::vector<std::string>& names,
                           int count, uint8_t seed) {
  std::vector<std::string> pool = names;
  for (const char* name : {"", "Mouse1", "mouse1", "Nothing", ";"}) addOnce(pool, name);
  Choice choice{0x9E3779B9u ^ seed};
  std::vector<const char*> keys;
  for (int i = 0; i < count; i++) keys.push_back(pool[choice.next() % pool.size()].c_str());

  writeFile(AtOncePath, bytes);
  writeFile(OneByOnePath, bytes);
  std::vector<uint8_t> atOnce(keys.size(), 0), oneByOne(keys.size(), 0);
  int removed = m.profileDeleteKeys(section.c_str(), keys.data(), count, atOnce.data(),
                                    AtOncePath.c_str(), nullptr);
  int removedOneByOne = 0;
  for (size_t i = 0; i < keys.size(); i++) {
    oneByOne[i] =
        static_cast<uint8_t>(m.profileDeleteKey(section.c_str(), keys[i], OneByOnePath.c_str()));
    removedOneByOne += oneByOne[i];
  }
  std::string list;
  for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
  for (size_t i = 0; i < keys.size(); i++) {
    if (atOnce[i] != oneByOne[i]) {
      disagree("several at once delete other keys than one by one", section, keys[i],
               std::to_string(atOnce[i]), std::to_string(oneByOne[i]));
    }
  }
  if (removed != removedOneByOne) {
    disagree("several at once count other deletions than one by one", section, list,
             std::to_string(removed), std::to_string(removedOneByOne));
  }
  std::string a = readFile(AtOncePath), b = readFile(OneByOnePath);
  if (a != b) disagree("several at once leave another file than one by one", section, list, a, b);
}

}  // namespace

void readerInit() {
  fuzzHostInit("reader");
  std::string folder = std::string(fuzzHostScratch()) + "/in-memory";
  memFilesInstall(folder);
  FilePath = folder + "/reader.cfg";
  CopyPath = folder + "/copy.cfg";
  AtOncePath = folder + "/at-once.cfg";
  OneByOnePath = folder + "/one-by-one.cfg";
}

void readerRun(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const tvx::OsMethods& m = tvx::osPlatform();
  fuzzCheck(m.profileReadSection && m.profileDeleteKeys,
            "the platform reads sections at once and deletes keys several at a time");
  uint32_t valueSize = 255;
  switch (data[0] % 4) {
    case 2: valueSize = tvx::kProfileValueMax; break;
    case 3: valueSize = 1 + data[0] / 4u; break;
    default: break;
  }
  std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  writeFile(FilePath, bytes);
  writeFile(CopyPath, bytes);

  std::vector<std::string> names = namesIn(bytes);
  std::vector<std::string> sections = sectionsIn(bytes);
  bool everyCase = (data[1] & 0x80) != 0;
  const std::string& section = sections[(data[1] & 0x7F) % sections.size()];
  checkSection(m, bytes, section, names, valueSize, everyCase);
  checkSeveralDeletions(m, bytes, section, names, 1 + data[2] % 64, data[3]);
  fuzzCheck(memFilesOpen() == 0, "the reader closes every file it opens");
}

}  // namespace tvxfuzz

TVX_FUZZ_ENTRY(tvxfuzz::readerInit, tvxfuzz::readerRun)
