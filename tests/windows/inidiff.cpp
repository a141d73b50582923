/*
** inidiff.cpp: runs a list of private-profile questions against the
** configuration reader of the platform it is built for and prints every
** answer, byte for byte.
**
** Built twice: natively, where the answers come from the module's own INI
** reader, and as a Windows program, run under Wine, where they come from
** the Windows private-profile functions.  Both go through the module's OS
** methods (osPlatform()), so what is compared is exactly what the module
** sees on each system.  The test (inidiff.sh) runs both on copies of the
** same corpus and requires the same output.
**
**   inidiff QUERIES      run in the folder that holds the corpus files
**
** QUERIES holds one question per line, fields separated by "|", with \xHH
** for any byte and \\ for a backslash; "#" starts a comment line:
**
**   string|FILE|SECTION|KEY|SIZE     profileString
**   section|FILE|SECTION|SIZE        profileSection
**   names|FILE|SIZE                  profileSectionNames
**   delete|FILE|SECTION|KEY          profileDeleteKey, then the whole file
**                                    as the reader sees it afterwards
**   make|FILE|KIND|COUNT             write a generated file (sections,
**                                    dupsections, longline, random,
**                                    bigsection, near, nearquoted)
**   read|FILE|SECTION[|LIMIT]        profileReadSection against the key
**                                    by key answers (see below); SECTION
**                                    "*" is every section of the file
**   readself|FILE|SECTION[|LIMIT]    the same, its answers kept to the
**                                    platform's own output (see below)
**   deletekeys|FILE|SECTION|KEY...   profileDeleteKeys against one
**                                    profileDeleteKey per key; KEY "*" is
**                                    the module's mouse keys, "@" the key
**                                    names of the file
**   deletekeysself|FILE|SECTION|KEY...  the same, kept to the platform
**
** A section read at once must give what the key questions give.  For
** every name that can be asked of the file (the text before the first "="
** of each of its lines, trimmed, in its own, upper and lower case, at most
** LIMIT of them, comments left out; and names the module asks), "read"
** prints the answer the key question gives and whether a deletion finds
** the key (on a copy of the file), and compares them with what
** profileReadSection handed over for the name.  "deletekeys" deletes the
** keys from one copy in one call and from another one by one, and compares
** the two files.  Any disagreement is a line that starts with MISMATCH;
** the test fails on it.
**
** Lines that start with "~" tell what only this platform does (whether it
** read the section at once or declined, the answers it handed over,
** "unknown" for one it could not tell) and are not compared between the
** platforms.  The "self" kinds put all their answers on such lines: they
** are for the files that the two readers read differently by design
** (INI-DIFFERENCES.md), where only each platform's agreement with itself
** is required.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/utime.h>
#else
#include <utime.h>
#endif

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os.h"

namespace {

#ifdef _WIN32
const char kSeparator[] = ".\\";
#else
const char kSeparator[] = "./";
#endif

/* A file of the corpus, named as the reader gets it: relative to the
** current folder (on Windows a bare name would be looked for in the
** Windows folder). */
std::string corpusPath(const std::string& file) { return kSeparator + file; }

std::string unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      i++;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      out += static_cast<char>(strtol(field.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    fields.push_back(unescape(line.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

/* Printable bytes as they are; everything else as \xHH, NUL as \0. */
std::string shown(const char* data, size_t size) {
  std::string out;
  char hex[8];
  for (size_t i = 0; i < size; i++) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

/* A NUL-separated list up to and including its terminating double NUL
** (or the whole buffer when it has none). */
std::string shownList(const char* data, size_t size) {
  size_t end = 0;
  while (end < size) {
    if (data[end] == 0 && (end == 0 || data[end - 1] == 0)) {
      end++;
      break;
    }
    end++;
  }
  return shown(data, end);
}

uint32_t sizeField(const std::string& field) {
  return static_cast<uint32_t>(strtoul(field.c_str(), nullptr, 10));
}

/* Buffers get a guard after the size asked for: nothing may be written
** there. */
constexpr uint32_t kGuard = 8;

std::string guardState(const std::vector<char>& buffer, uint32_t size) {
  for (uint32_t i = size; i < size + kGuard; i++) {
    if (buffer[i] != '#') return " WROTE-PAST-BUFFER";
  }
  return "";
}

void askString(const std::vector<std::string>& f) {
  uint32_t size = sizeField(f[4]);
  std::vector<char> out(size + kGuard, '#');
  uint32_t n = tvx::osPlatform().profileString(f[2].c_str(), f[3].c_str(), out.data(), size,
                                               corpusPath(f[1]).c_str());
  size_t length = size ? strnlen(out.data(), size) : 0;
  printf("-> %lu \"%s\"%s\n", static_cast<unsigned long>(n), shown(out.data(), length).c_str(),
         guardState(out, size).c_str());
}

void askSection(const std::vector<std::string>& f) {
  uint32_t size = sizeField(f[3]);
  std::vector<char> out(size + kGuard, '#');
  uint32_t n = tvx::osPlatform().profileSection(f[2].c_str(), out.data(), size,
                                                corpusPath(f[1]).c_str());
  printf("-> %lu \"%s\"%s\n", static_cast<unsigned long>(n), shownList(out.data(), size).c_str(),
         guardState(out, size).c_str());
}

void askNames(const std::vector<std::string>& f) {
  uint32_t size = sizeField(f[2]);
  std::vector<char> out(size + kGuard, '#');
  uint32_t n = tvx::osPlatform().profileSectionNames(out.data(), size, corpusPath(f[1]).c_str());
  printf("-> %lu \"%s\"%s\n", static_cast<unsigned long>(n), shownList(out.data(), size).c_str(),
         guardState(out, size).c_str());
}

std::string fileBytes(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  fclose(file);
  return bytes;
}

/* The whole file as the reader sees it: every section with its lines. */
std::string fileAsRead(const std::string& path) {
  static char names[65536], lines[65536];
  std::string out;
  char number[32];
  uint32_t n = tvx::osPlatform().profileSectionNames(names, sizeof names, path.c_str());
  snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(n));
  out += "   names " + std::string(number) + " \"" + shownList(names, sizeof names) + "\"\n";
  for (const char* name = names; *name; name += strlen(name) + 1) {
    n = tvx::osPlatform().profileSection(name, lines, sizeof lines, path.c_str());
    snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(n));
    out += "   [" + shown(name, strlen(name)) + "] " + number + " \"" +
           shownList(lines, sizeof lines) + "\"\n";
  }
  return out;
}

void dumpFile(const std::string& path) { fputs(fileAsRead(path).c_str(), stdout); }

void deleteKey(const std::vector<std::string>& f) {
  std::string path = corpusPath(f[1]);
  std::string before = fileBytes(path);
  int removed = tvx::osPlatform().profileDeleteKey(f[2].c_str(), f[3].c_str(), path.c_str());
  printf("-> %d, file %s\n", removed, fileBytes(path) == before ? "unchanged" : "rewritten");
  dumpFile(path);
}

/* ---- a section read at once, against the key questions ------------------ */

constexpr uint32_t kValueSize = 255;       /* the module's value buffer */
constexpr size_t kLongestName = 255;       /* longer names are never wanted */
constexpr int kMostKeys = 64;              /* keys the module deletes at once */

/* Names the module asks in every section, whether the file has them or not. */
const char* const kModuleNames[] = {"Log",        "EPIC",       "Sets",   "AIRSPEED", "AxisReads",
                                    "LogButtons", "MouseScale", "Mouse1", "Mouse5"};

bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == 0x1A;
}

std::string trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && isBlank(static_cast<unsigned char>(text[start]))) start++;
  while (end > start && isBlank(static_cast<unsigned char>(text[end - 1]))) end--;
  return text.substr(start, end - start);
}

std::string upTo(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? text : text.substr(0, at);
}

std::string inCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

/* The lines of a file's text.  A file in UTF-16 (it starts with FF FE) is
** taken by its ASCII characters: the names asked of it are ASCII. */
std::vector<std::string> linesOf(const std::string& bytes) {
  std::string text = bytes;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    text.clear();
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0) text += bytes[i];
    }
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); i++) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

/* Names in file order, each once. */
struct NameList {
  std::vector<std::string> names;
  std::set<std::string> seen;
  void add(const std::string& name) {
    if (name.empty() || name.size() > kLongestName) return;
    if (seen.insert(name).second) names.push_back(name);
  }
};

/* The key names that can be asked of the file: the text of each line
** before its first "=" (the whole line without one), up to a NUL, trimmed,
** in its own case, upper case and lower case. */
std::vector<std::string> keyNamesOf(const std::string& bytes) {
  NameList list;
  for (const std::string& line : linesOf(bytes)) {
    std::string name = trimmed(upTo(upTo(line, '='), '\0'));
    list.add(name);
    list.add(inCase(name, true));
    list.add(inCase(name, false));
  }
  return list.names;
}

/* The section names of the file: the text between the "[" and the last
** "]" of a line that starts with "[", trimmed, up to a NUL. */
std::vector<std::string> sectionNamesOf(const std::string& bytes) {
  NameList list;
  for (const std::string& line : linesOf(bytes)) {
    std::string text = trimmed(line);
    size_t close = text.rfind(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos || close == 0) continue;
    list.add(upTo(trimmed(text.substr(1, close - 1)), '\0'));
  }
  return list.names;
}

/* A file of the corpus as bytes; absent files are told apart. */
struct FileCopy {
  bool present;
  std::string bytes;
};

FileCopy readCopy(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return {false, ""};
  fclose(file);
  return {true, fileBytes(path)};
}

/* Write a scratch copy under a name never used before (so that no reader
** holds anything of an earlier file of that name) with a modification time
** in the past (so that a rewrite shows in it even within the same tick). */
std::string scratchCopy(const FileCopy& from) {
  static unsigned counter = 0;
  char name[64];
  snprintf(name, sizeof name, "inidiff-scratch-%u.ini", ++counter);
  std::string path = corpusPath(name);
  if (!from.present) return path;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return path;
  fwrite(from.bytes.data(), 1, from.bytes.size(), file);
  fclose(file);
#ifdef _WIN32
  struct _utimbuf past = {1000000000, 1000000000};
  _utime(path.c_str(), &past);
#else
  struct utimbuf past = {1000000000, 1000000000};
  utime(path.c_str(), &past);
#endif
  return path;
}

/* What profileReadSection handed over for one wanted name's slot. */
struct Handed {
  bool inFirst = false;    /* a key of the name in the first section */
  bool known = false;      /* ... with its answer (else "unknown") */
  bool later = false;      /* a key of the name in a later section */
  std::string value;
};

/* The wanted names, one slot per name without regard to ASCII case, as
** the module's own table finds them. */
struct Reading {
  std::map<std::string, int32_t> slotByKey;
  std::vector<Handed> handed;
  std::vector<std::string> faults;
};

int32_t slotOfName(void* context, const char* name, uint32_t length) {
  Reading& r = *static_cast<Reading*>(context);
  auto it = r.slotByKey.find(inCase(std::string(name, length), true));
  return it == r.slotByKey.end() ? -1 : it->second;
}

/* The first key of a name in the section is the one that counts. */
void takeKey(void* context, int32_t slot, const char* value, uint32_t length, int inFirst) {
  Reading& r = *static_cast<Reading*>(context);
  if (slot < 0 || static_cast<size_t>(slot) >= r.handed.size()) {
    r.faults.push_back("a key handed over for slot " + std::to_string(slot));
    return;
  }
  Handed& h = r.handed[slot];
  if (inFirst == 0) {
    if (value) r.faults.push_back("a value handed over for a later section");
    h.later = true;
    return;
  }
  if (inFirst != 1) r.faults.push_back("inFirst " + std::to_string(inFirst));
  if (h.inFirst) return;
  h.inFirst = true;
  if (!value) return;
  h.known = true;
  h.value = value;
  if (h.value.size() != length || length > kValueSize - 1) {
    r.faults.push_back("length " + std::to_string(length) + " handed over with \"" +
                       shown(value, strlen(value)) + "\"");
  }
}

/* Does a deletion find the key?  Asked of a copy of the file. */
int deletionFinds(const FileCopy& file, const std::string& section, const std::string& name) {
  std::string copy = scratchCopy(file);
  int found = tvx::osPlatform().profileDeleteKey(section.c_str(), name.c_str(), copy.c_str());
  remove(copy.c_str());
  return found;
}

void readSection(const std::string& file, const std::string& section, size_t limit, bool self) {
  std::string path = corpusPath(file);
  FileCopy copy = readCopy(path);
  NameList wanted;
  std::vector<std::string> ofFile = keyNamesOf(copy.bytes);
  /* Comment lines are no keys the module asks for (see ProfileKeys). */
  for (size_t i = 0; i < ofFile.size() && i < limit; i++) {
    if (ofFile[i][0] != ';') wanted.add(ofFile[i]);
  }
  for (const char* name : kModuleNames) wanted.add(name);

  Reading r;
  uint32_t longest = 0;
  for (const std::string& name : wanted.names) {
    std::string key = inCase(name, true);
    if (!r.slotByKey.count(key)) r.slotByKey[key] = static_cast<int32_t>(r.slotByKey.size());
    if (name.size() > longest) longest = static_cast<uint32_t>(name.size());
  }
  r.handed.resize(r.slotByKey.size());
  tvx::ProfileKeys keys = {&r, kValueSize, longest, slotOfName, takeKey};
  const tvx::OsMethods& m = tvx::osPlatform();
  int whole = m.profileReadSection ? m.profileReadSection(section.c_str(), &keys, path.c_str()) : 0;
  if (!whole) r.handed.assign(r.handed.size(), Handed());   /* forgotten: asked key by key */

  int handed = 0, unknown = 0, later = 0;
  for (const Handed& h : r.handed) {
    handed += h.inFirst;
    unknown += h.inFirst && !h.known;
    later += h.later;
  }
  if (whole) {
    printf("~ read at once: %d names in the section (%d unknown), %d in a later one\n", handed,
           unknown, later);
  } else {
    printf("~ declined: asked key by key\n");
  }
  const char* common = self ? "~ " : "  ";
  std::vector<std::string> mismatches = r.faults;
  for (const std::string& name : wanted.names) {
    std::string quoted = "\"" + shown(name.data(), name.size()) + "\"";
    char out[kValueSize + 1];
    uint32_t n = m.profileString(section.c_str(), name.c_str(), out, kValueSize, path.c_str());
    std::string answer(out, strnlen(out, kValueSize));
    int found = deletionFinds(copy, section, name);
    printf("%s %s string %lu \"%s\", deletion %d\n", common, quoted.c_str(),
           static_cast<unsigned long>(n), shown(answer.data(), answer.size()).c_str(), found);
    if (!whole) continue;
    const Handed& h = r.handed[r.slotByKey[inCase(name, true)]];
    std::string read = !h.inFirst ? "absent"
                       : h.known  ? "\"" + shown(h.value.data(), h.value.size()) + "\""
                                  : "unknown";
    printf("~  %s read %s, later %d\n", quoted.c_str(), read.c_str(), h.later ? 1 : 0);
    if (h.known && (h.value != answer || n != answer.size())) {
      mismatches.push_back(quoted + " read " + read + ", string \"" +
                           shown(answer.data(), answer.size()) + "\"");
    }
    if (!h.inFirst && (n != 0 || !answer.empty())) {
      mismatches.push_back(quoted + " read absent, string \"" +
                           shown(answer.data(), answer.size()) + "\"");
    }
    if ((h.inFirst || h.later) != (found == 1)) {
      mismatches.push_back(quoted + " read " + (h.inFirst || h.later ? "present" : "absent") +
                           ", deletion " + std::to_string(found));
    }
  }
  for (const std::string& line : mismatches) printf("MISMATCH %s\n", line.c_str());
  printf("-> %lu names: %s\n", static_cast<unsigned long>(wanted.names.size()),
         mismatches.empty() ? "the section read agrees" : "MISMATCH");
}

void readQuery(const std::vector<std::string>& f, bool self) {
  size_t limit = f.size() > 3 ? strtoul(f[3].c_str(), nullptr, 10) : static_cast<size_t>(-1);
  if (f[2] != "*") {
    readSection(f[1], f[2], limit, self);
    return;
  }
  for (const std::string& section : sectionNamesOf(fileBytes(corpusPath(f[1])))) {
    printf("[%s]\n", shown(section.data(), section.size()).c_str());
    readSection(f[1], section, limit, self);
  }
}

void readAnswers(const std::vector<std::string>& f) { readQuery(f, false); }
void readOwnAnswers(const std::vector<std::string>& f) { readQuery(f, true); }

/* The mouse keys of an earlier version, which the module deletes. */
std::vector<std::string> mouseKeys() {
  std::vector<std::string> keys = {"MouseScale"};
  for (int i = 1; i < kMostKeys; i++) keys.push_back("Mouse" + std::to_string(i));
  return keys;
}

void deleteKeysQuery(const std::vector<std::string>& f, bool self) {
  std::string path = corpusPath(f[1]);
  const std::string& section = f[2];
  FileCopy file = readCopy(path);
  std::vector<std::string> keys;
  if (f[3] == "*") {
    keys = mouseKeys();
  } else if (f[3] == "@") {
    keys = keyNamesOf(file.bytes);
    if (keys.size() > kMostKeys) keys.resize(kMostKeys);
  } else {
    keys.assign(f.begin() + 3, f.end());
  }
  std::vector<const char*> names;
  for (const std::string& key : keys) names.push_back(key.c_str());
  int count = static_cast<int>(keys.size());

  const tvx::OsMethods& m = tvx::osPlatform();
  std::string atOnce = scratchCopy(file), oneByOne = scratchCopy(file);
  std::vector<uint8_t> deleted(keys.size(), 0);
  int removed = -1;
  if (m.profileDeleteKeys) {
    removed = m.profileDeleteKeys(section.c_str(), names.data(), count, deleted.data(),
                                  atOnce.c_str(), nullptr);
  }
  std::vector<uint8_t> each(keys.size(), 0);
  for (int i = 0; i < count; i++) {
    each[i] = static_cast<uint8_t>(m.profileDeleteKey(section.c_str(), names[i], oneByOne.c_str()));
  }

  std::vector<std::string> mismatches;
  int marked = 0;
  std::string list;
  for (int i = 0; i < count; i++) {
    std::string quoted = "\"" + shown(keys[i].data(), keys[i].size()) + "\"";
    if (deleted[i] > 1) mismatches.push_back(quoted + " marked " + std::to_string(deleted[i]));
    if (deleted[i] != each[i]) {
      mismatches.push_back(quoted + " deleted " + std::to_string(deleted[i]) + " at once, " +
                           std::to_string(each[i]) + " alone");
    }
    marked += deleted[i] != 0;
    if (each[i]) list += " " + quoted;
  }
  if (removed != marked) {
    mismatches.push_back("returned " + std::to_string(removed) + " for " + std::to_string(marked) +
                         " keys marked deleted");
  }
  std::string seen = fileAsRead(atOnce);
  if (seen != fileAsRead(oneByOne)) mismatches.push_back("the files read differently");
  if (fileBytes(atOnce) != fileBytes(oneByOne)) {
    mismatches.push_back("the files differ in their bytes");
  }
  remove(atOnce.c_str());
  remove(oneByOne.c_str());

  const char* common = self ? "~ " : "";
  printf("%s-> %d of %d deleted:%s\n", common, marked, count, list.c_str());
  if (self) {
    for (size_t at = 0; at < seen.size();) {
      size_t end = seen.find('\n', at);
      printf("~ %s\n", seen.substr(at, end - at).c_str());
      at = end + 1;
    }
  } else {
    fputs(seen.c_str(), stdout);
  }
  for (const std::string& line : mismatches) printf("MISMATCH %s\n", line.c_str());
  printf("-> %s\n", mismatches.empty() ? "the deletion at once agrees" : "MISMATCH");
}

void deleteKeysAnswers(const std::vector<std::string>& f) { deleteKeysQuery(f, false); }
void deleteKeysOwnAnswers(const std::vector<std::string>& f) { deleteKeysQuery(f, true); }

/* Generated files: too big or too odd to keep in the corpus as text. */
void makeFile(const std::vector<std::string>& f) {
  FILE* file = fopen(f[1].c_str(), "wb");
  if (!file) {
    printf("cannot write %s\n", f[1].c_str());
    return;
  }
  unsigned long count = strtoul(f[3].c_str(), nullptr, 10);
  if (f[2] == "sections" || f[2] == "dupsections") {
    for (unsigned long i = 0; i < count; i++) {
      fprintf(file, "[Aircraft number %lu]\r\nLog=%lu\r\n", i, i);
    }
    /* The first section again, past the end of any section list. */
    if (f[2] == "dupsections") fprintf(file, "[aircraft NUMBER 0]\r\nMouse5=1\r\nLog=x\r\n");
  } else if (f[2] == "bigsection") {
    /* A section whose listing passes COUNT bytes, its plain keys last. */
    fprintf(file, "[Default]\r\nLog=0\r\n[All]\r\nFirst=1\r\n");
    for (unsigned long done = 0, i = 0; done <= count; done += 50007, i++) {
      fprintf(file, "Big%lu=", i);
      for (int j = 0; j < 50000; j++) fputc('a' + j % 26, file);
      fprintf(file, "\r\n");
    }
    fprintf(file, "Log=2\r\nMouse5\r\n  EPIC = \"ALL\"  \r\n[Other]\r\nSets=1\r\n");
  } else if (f[2] == "near" || f[2] == "nearquoted") {
    /* Values and names about the module's 255-byte buffer; the last line
    ** without a line end. */
    fprintf(file, "[All]\r\n");
    for (int length = 248; length <= 260; length++) {
      if (f[2] == "near") {
        fprintf(file, "V%d=%s\r\n", length, std::string(length, 'v').c_str());
        fprintf(file, "B%d =  %s  \r\n", length, std::string(length, 'b').c_str());
        fprintf(file, "%s=n%d\r\n", std::string(length, 'N').c_str(), length);
        fprintf(file, "Q%d=\"%s\r\n", length, std::string(length - 1, 'q').c_str());
      } else {
        fprintf(file, "D%d=\"%s\"\r\n", length, std::string(length - 2, 'd').c_str());
        fprintf(file, "S%d= '%s' \r\n", length, std::string(length - 2, 's').c_str());
      }
    }
    fprintf(file, "Log=%s", std::string(300, '7').c_str());
  } else if (f[2] == "longline") {
    fprintf(file, "[All]\r\n");
    for (unsigned long i = 0; i < count; i++) fputc('x', file);
    fprintf(file, "\r\nLong=");
    for (unsigned long i = 0; i < count; i++) fputc('0' + static_cast<int>(i % 10), file);
    fprintf(file, "\r\n");
    for (unsigned long i = 0; i < count; i++) fputc('K', file);
    fprintf(file, "=name\r\nLog=2\r\n");
  } else if (f[2] == "random") {
    /* Bytes of a fixed pseudo-random sequence, then one readable section. */
    uint32_t x = 12345;
    for (unsigned long i = 0; i < count; i++) {
      x = x * 1103515245u + 12345u;
      fputc(static_cast<int>(x >> 24), file);
    }
    fprintf(file, "\r\n[All]\r\nLog=2\r\n");
  }
  fclose(file);
  printf("-> made\n");
}

struct Question {
  const char* name;
  size_t fields;          /* at least */
  size_t mostFields;
  void (*run)(const std::vector<std::string>&);
};

const Question kQuestions[] = {
    {"string", 5, 5, askString},
    {"section", 4, 4, askSection},
    {"names", 3, 3, askNames},
    {"delete", 4, 4, deleteKey},
    {"make", 4, 4, makeFile},
    {"read", 3, 4, readAnswers},
    {"readself", 3, 4, readOwnAnswers},
    {"deletekeys", 4, 3 + kMostKeys, deleteKeysAnswers},
    {"deletekeysself", 4, 3 + kMostKeys, deleteKeysOwnAnswers},
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  /* The same bytes as the native program: no "\r" added to the lines. */
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc != 2) {
    fprintf(stderr, "usage: inidiff QUERIES\n");
    return 2;
  }
  FILE* queries = fopen(argv[1], "rb");
  if (!queries) {
    fprintf(stderr, "inidiff: cannot read %s\n", argv[1]);
    return 2;
  }
  char buffer[4096];
  int bad = 0;
  while (fgets(buffer, sizeof buffer, queries)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = splitFields(line);
    const Question* question = nullptr;
    for (const Question& q : kQuestions) {
      if (fields[0] == q.name && fields.size() >= q.fields && fields.size() <= q.mostFields) {
        question = &q;
      }
    }
    printf("%s\n", line.c_str());
    if (!question) {
      printf("-> bad question\n");
      bad = 1;
      continue;
    }
    question->run(fields);
    fflush(stdout);
  }
  fclose(queries);
  return bad;
}
