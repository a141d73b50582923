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
**                                    longline, random)
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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
void dumpFile(const std::string& path) {
  static char names[65536], lines[65536];
  uint32_t n = tvx::osPlatform().profileSectionNames(names, sizeof names, path.c_str());
  printf("   names %lu \"%s\"\n", static_cast<unsigned long>(n), shownList(names, sizeof names).c_str());
  for (const char* name = names; *name; name += strlen(name) + 1) {
    n = tvx::osPlatform().profileSection(name, lines, sizeof lines, path.c_str());
    printf("   [%s] %lu \"%s\"\n", shown(name, strlen(name)).c_str(), static_cast<unsigned long>(n),
           shownList(lines, sizeof lines).c_str());
  }
}

void deleteKey(const std::vector<std::string>& f) {
  std::string path = corpusPath(f[1]);
  std::string before = fileBytes(path);
  int removed = tvx::osPlatform().profileDeleteKey(f[2].c_str(), f[3].c_str(), path.c_str());
  printf("-> %d, file %s\n", removed, fileBytes(path) == before ? "unchanged" : "rewritten");
  dumpFile(path);
}

/* Generated files: too big or too odd to keep in the corpus as text. */
void makeFile(const std::vector<std::string>& f) {
  FILE* file = fopen(f[1].c_str(), "wb");
  if (!file) {
    printf("cannot write %s\n", f[1].c_str());
    return;
  }
  unsigned long count = strtoul(f[3].c_str(), nullptr, 10);
  if (f[2] == "sections") {
    for (unsigned long i = 0; i < count; i++) {
      fprintf(file, "[Aircraft number %lu]\r\nLog=%lu\r\n", i, i);
    }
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
  size_t fields;
  void (*run)(const std::vector<std::string>&);
};

const Question kQuestions[] = {
    {"string", 5, askString}, {"section", 4, askSection}, {"names", 3, askNames},
    {"delete", 4, deleteKey}, {"make", 4, makeFile},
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
      if (fields[0] == q.name && fields.size() == q.fields) question = &q;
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
