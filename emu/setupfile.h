/*
** setupfile.h: set-up files of the emulated libraries.
**
** A program that loads an emulated library by itself (tarvex-card) has no
** host to call the library's control functions, so the library can set
** itself up at load time from a file named by an environment variable: one
** control call per line, in words.  Numbers are decimal or, with 0x,
** hexadecimal; "#" starts a comment.  A line the library does not take is
** skipped with a message on stderr.
*/
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace emusetup {

inline constexpr int kMaxWords = 10;

/* A whole word as a number within [low, high]. */
inline bool number(const char* word, long long low, long long high, long long* out) {
  if (!word) return false;
  char* end = nullptr;
  long long v = strtoll(word, &end, 0);
  if (end == word || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

/* Each line of the file that envName names, split into words, to take;
** who names the library in messages. */
inline void readFile(const char* envName, const char* who, bool (*take)(char** words, int n)) {
  const char* path = getenv(envName);
  if (!path || !path[0]) return;
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "%s: cannot read %s file %s\n", who, envName, path);
    return;
  }
  char line[512], copy[512];
  for (int lineNumber = 1; fgets(line, sizeof line, f); lineNumber++) {
    strcpy(copy, line);
    char* hash = strchr(line, '#');
    if (hash) *hash = 0;
    char* words[kMaxWords];
    int n = 0;
    for (char* w = strtok(line, " \t\r\n"); w && n < kMaxWords; w = strtok(nullptr, " \t\r\n")) {
      words[n++] = w;
    }
    if (n > 0 && !take(words, n)) {
      fprintf(stderr, "%s: %s:%d: not understood: %s", who, path, lineNumber, copy);
    }
  }
  fclose(f);
}

}  // namespace emusetup
