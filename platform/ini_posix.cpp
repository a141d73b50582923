/*
** ini_posix.cpp: the module's own private-profile reader for POSIX.
**
** On Windows the configuration is read with GetPrivateProfileStringA and
** its relatives; this file answers the same questions for the same file on
** the other systems.  The rules are those of the Windows reader:
**
**   - A line ends at "\r\n", "\n" or "\r".  Blanks (space, tab, vertical
**     tab, form feed, ^Z) around a line are not part of it; blank lines are
**     skipped.
**   - A line that begins with "[" and holds a "]" opens a section named by
**     the text between the "[" and the last "]", trimmed; anything after
**     that "]" is ignored.  Lines before the first section belong to an
**     unnamed section.
**   - Any other line is a key.  With an "=", the name is the text before
**     the first "=" and the value the text after it, both trimmed; without
**     one, the whole line is the name and the key has no value.  A line
**     that starts with ";" is a comment, which is a key nobody asks for.
**   - Names are compared without regard to ASCII letter case.  A NUL byte
**     ends a name or a value where it stands.
**   - Of two sections of the same name the first one is read; of two keys
**     of the same name in a section the first one.
**   - A value in matching single or double quotes is returned without them.
**
** The file is never loaded whole.  It is read forward through a fixed
** window; each line is described by byte offsets (where its content, its
** first "=" and its last "]" are), and only the pieces that an answer
** needs are fetched again.  So a line, a name or a value may be of any
** length, and a binary file is just a file of odd lines.  Nothing here
** allocates.
**
** The module asks for over a thousand keys of one section at every
** initialisation, so the reader remembers where the last section it looked
** for begins (or that it is not there) for as long as the file is the same
** file, unchanged.
*/
#include "platform/ini.h"

#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_posix.h"

namespace tvx {

namespace {

/* ---- characters ------------------------------------------------------- */

/* The blanks trimmed from lines, names and values. */
bool isBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A ||
         c == '\r' || c == '\n';
}

uint8_t foldCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

/* A query name as the reader matches it: its blanks trimmed. */
struct Name {
  const char* text;
  uint32_t length;
};

Name trimmedName(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p && isBlank(*p)) p++;
  size_t n = strlen(reinterpret_cast<const char*>(p));
  while (n > 0 && isBlank(p[n - 1])) n--;
  return {reinterpret_cast<const char*>(p), static_cast<uint32_t>(n)};
}

Name wholeName(const char* text) {
  return {text, static_cast<uint32_t>(strlen(text))};
}

/* ---- the file, read forward through a window -------------------------- */

constexpr uint32_t kWindowSize = 4096;

struct Source {
  int fd;
  uint64_t windowStart;       /* file offset of window[0] */
  uint32_t windowLength;
  uint32_t windowPos;
  uint8_t window[kWindowSize];
};

/* Read what is there; a read error ends the file where it happened. */
uint32_t readAt(int fd, uint64_t offset, uint8_t* out, uint32_t size) {
  uint32_t got = 0;
  while (got < size) {
    ssize_t n = osFileCalls().pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  return got;
}

bool fillWindow(Source& s) {
  s.windowStart += s.windowLength;
  s.windowLength = readAt(s.fd, s.windowStart, s.window, kWindowSize);
  s.windowPos = 0;
  return s.windowLength > 0;
}

int peekByte(Source& s) {
  if (s.windowPos == s.windowLength && !fillWindow(s)) return -1;
  return s.window[s.windowPos];
}

int nextByte(Source& s) {
  int c = peekByte(s);
  if (c >= 0) s.windowPos++;
  return c;
}

uint64_t sourceOffset(const Source& s) { return s.windowStart + s.windowPos; }

/* Start reading at offset; at the start of the file a UTF-8 byte-order mark
** is passed over, as the Windows reader does. */
void seekSource(Source& s, uint64_t offset) {
  s.windowStart = offset;
  s.windowLength = 0;
  s.windowPos = 0;
  if (offset != 0) return;
  if (peekByte(s) == 0xEF && s.windowLength >= 3 && s.window[1] == 0xBB &&
      s.window[2] == 0xBF) {
    s.windowPos = 3;
  }
}

/* Bytes of the file at offset, from the window when they are in it. */
uint32_t fetch(Source& s, uint64_t offset, uint32_t size, uint8_t* out) {
  if (offset >= s.windowStart && offset + size <= s.windowStart + s.windowLength) {
    memcpy(out, s.window + (offset - s.windowStart), size);
    return size;
  }
  return readAt(s.fd, offset, out, size);
}

/* ---- lines ------------------------------------------------------------ */

enum LineKind { kBlankLine, kSectionLine, kKeyLine };

/* A piece of a line: offset and length in the file. */
struct Span {
  uint64_t offset;
  uint64_t length;
};

struct Line {
  uint64_t start;        /* first byte of the line */
  uint64_t end;          /* first byte after its line ending */
  LineKind kind;
  Span name;             /* section name, or key name */
  bool hasValue;         /* a key line with "=" */
  Span value;
};

constexpr uint64_t kNone = ~static_cast<uint64_t>(0);

/* Where the parts of a line are, gathered byte by byte over its content
** (blanks are not given to it). */
struct Shape {
  uint64_t contentStart = kNone, secondContent = kNone, lastContent = kNone;
  uint64_t closeAt = kNone, beforeClose = kNone;
  uint64_t equalsAt = kNone, nameEnd = kNone, valueStart = kNone;
  bool bracketed = false;

  void take(uint8_t c, uint64_t at) {
    if (contentStart == kNone) {
      contentStart = at;
      bracketed = (c == '[');
    } else if (secondContent == kNone) {
      secondContent = at;
    }
    if (equalsAt != kNone && valueStart == kNone) valueStart = at;
    if (c == ']' && bracketed) {
      closeAt = at;
      beforeClose = lastContent;
    }
    if (c == '=' && equalsAt == kNone) {
      equalsAt = at;
      nameEnd = (lastContent == kNone) ? at : lastContent + 1;
    }
    lastContent = at;
  }
};

void describeLine(const Shape& sh, Line& line) {
  line.hasValue = false;
  line.value = {0, 0};
  if (sh.contentStart == kNone) {
    line.kind = kBlankLine;
    return;
  }
  if (sh.bracketed && sh.closeAt != kNone) {
    /* The name is trimmed: it runs from the first non-blank after the "["
    ** to the last non-blank before the last "]". */
    line.kind = kSectionLine;
    line.name = {sh.secondContent, 0};
    if (sh.secondContent != sh.closeAt) line.name.length = sh.beforeClose + 1 - sh.secondContent;
    return;
  }
  line.kind = kKeyLine;
  if (sh.equalsAt == kNone) {
    line.name = {sh.contentStart, sh.lastContent + 1 - sh.contentStart};
    return;
  }
  line.name = {sh.contentStart, sh.nameEnd - sh.contentStart};
  line.hasValue = true;
  if (sh.valueStart != kNone) line.value = {sh.valueStart, sh.lastContent + 1 - sh.valueStart};
}

/* Read the next line and describe it.  False at the end of the file.  The
** bytes are taken straight from the window, a window at a time: the reader
** passes over every byte of the file for each question. */
bool readLine(Source& s, Line& line) {
  line.start = sourceOffset(s);
  if (peekByte(s) < 0) return false;
  Shape sh;
  for (;;) {
    if (s.windowPos == s.windowLength && !fillWindow(s)) break;
    const uint8_t* window = s.window;
    uint32_t i = s.windowPos, n = s.windowLength;
    for (; i < n; i++) {
      uint8_t c = window[i];
      if (c == '\n' || c == '\r') break;
      if (!isBlank(c)) sh.take(c, s.windowStart + i);
    }
    s.windowPos = i;
    if (i < n) {
      int c = nextByte(s);
      if (c == '\r' && peekByte(s) == '\n') nextByte(s);
      break;
    }
  }
  line.end = sourceOffset(s);
  describeLine(sh, line);
  return true;
}

/* ---- pieces of lines --------------------------------------------------- */

/* The length of a piece up to its first NUL. */
uint64_t textLength(Source& s, Span span) {
  uint8_t chunk[256];
  uint64_t done = 0;
  while (done < span.length) {
    uint64_t left = span.length - done;
    uint32_t n = left < sizeof chunk ? static_cast<uint32_t>(left) : sizeof chunk;
    uint32_t got = fetch(s, span.offset + done, n, chunk);
    const void* nul = memchr(chunk, 0, got);
    if (nul) return done + static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - chunk);
    done += got;
    if (got < n) break;
  }
  return done;
}

bool isEmptyText(Source& s, Span span) {
  uint8_t first = 0;
  return span.length == 0 || fetch(s, span.offset, 1, &first) != 1 || first == 0;
}

bool startsWith(Source& s, Span span, uint8_t c) {
  uint8_t first = 0;
  return span.length > 0 && fetch(s, span.offset, 1, &first) == 1 && first == c;
}

/* Does the piece (up to its first NUL) equal the name, in any letter case? */
bool sameName(Source& s, Span span, Name name) {
  uint64_t decisive = span.length < name.length + 1ull ? span.length : name.length + 1ull;
  uint8_t chunk[256];
  uint64_t done = 0;
  while (done < decisive) {
    uint64_t left = decisive - done;
    uint32_t n = left < sizeof chunk ? static_cast<uint32_t>(left) : sizeof chunk;
    if (fetch(s, span.offset + done, n, chunk) != n) return false;
    for (uint32_t i = 0; i < n; i++) {
      uint64_t at = done + i;
      if (chunk[i] == 0) return at == name.length;
      if (at == name.length) return false;
      if (foldCase(chunk[i]) != foldCase(static_cast<uint8_t>(name.text[at]))) return false;
    }
    done += n;
  }
  return span.length == name.length;
}

/* Copy up to size bytes of a piece (stopping at a NUL); the count. */
uint32_t copyText(Source& s, Span span, char* out, uint32_t size) {
  uint64_t n = span.length < size ? span.length : size;
  uint32_t got = fetch(s, span.offset, static_cast<uint32_t>(n), reinterpret_cast<uint8_t*>(out));
  const void* nul = memchr(out, 0, got);
  return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - out) : got;
}

/* The Windows reader does not keep a key line whose name is empty when the
** key before it in the section had an empty name too (a run of "=..."
** lines counts once).  Call once per key line of a section, in order. */
struct KeyRun {
  bool any;                 /* a key was kept in this section */
  bool lastNameEmpty;
};

bool keepKey(Source& s, const Line& line, KeyRun& run) {
  if (line.name.length == 0 && run.any && run.lastNameEmpty) return false;
  run.any = true;
  run.lastNameEmpty = isEmptyText(s, line.name);
  return true;
}

/* ---- opening a file ---------------------------------------------------- */

struct OpenFile {
  Source source;
  struct stat status;
};

/* Only a regular file is read: a pipe, a device or a folder of the name
** is no file (see osOpenRegular). */
bool openFile(OpenFile& f, const char* path) {
  int fd = osOpenRegular(path, O_RDONLY, &f.status);
  if (fd < 0) return false;
  /* A file over the limit is no configuration (see kConfigSizeLimit). */
  if (static_cast<uint64_t>(f.status.st_size) > kConfigSizeLimit) {
    osFileCalls().close(fd);
    return false;
  }
  f.source.fd = fd;
  seekSource(f.source, 0);
  return true;
}

void closeFile(OpenFile& f) { osFileCalls().close(f.source.fd); }

/* ---- where the last section looked up begins --------------------------- */

constexpr uint32_t kCachePathSize = 512;
constexpr uint32_t kCacheNameSize = 256;

struct SectionCache {
  bool valid;
  char path[kCachePathSize];
  char name[kCacheNameSize];       /* the trimmed section name asked for */
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
  struct timespec changed;
  bool present;
  uint64_t body;                   /* offset of the line after its header */
};

SectionCache LastSection;

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool cacheHolds(const OpenFile& f, const char* path, Name section) {
  const SectionCache& c = LastSection;
  return c.valid && strcmp(c.path, path) == 0 && strlen(c.name) == section.length &&
         memcmp(c.name, section.text, section.length) == 0 &&
         c.device == f.status.st_dev && c.inode == f.status.st_ino &&
         c.size == f.status.st_size && sameTime(c.modified, f.status.st_mtim) &&
         sameTime(c.changed, f.status.st_ctim);
}

void cacheStore(const OpenFile& f, const char* path, Name section, bool present,
                uint64_t body) {
  SectionCache& c = LastSection;
  c.valid = false;
  if (strlen(path) >= kCachePathSize || section.length >= kCacheNameSize) return;
  memcpy(c.path, path, strlen(path) + 1);
  memcpy(c.name, section.text, section.length);
  c.name[section.length] = 0;
  c.device = f.status.st_dev;
  c.inode = f.status.st_ino;
  c.size = f.status.st_size;
  c.modified = f.status.st_mtim;
  c.changed = f.status.st_ctim;
  c.present = present;
  c.body = body;
  c.valid = true;
}

/* ---- list output -------------------------------------------------------- */

/* A NUL-separated list written into out; what does not fit is counted. */
struct ListOut {
  char* out;
  uint32_t size;
  uint32_t used;
  bool overflow;
};

void listPut(ListOut& l, char c) {
  if (l.used < l.size - 1) {
    l.out[l.used++] = c;
  } else {
    l.overflow = true;
  }
}

void listPutText(ListOut& l, Source& s, Span span) {
  char chunk[256];
  uint64_t done = 0;
  while (done < span.length && !l.overflow) {
    uint64_t left = span.length - done;
    uint32_t n = left < sizeof chunk ? static_cast<uint32_t>(left) : sizeof chunk;
    uint32_t got = copyText(s, {span.offset + done, n}, chunk, n);
    for (uint32_t i = 0; i < got; i++) listPut(l, chunk[i]);
    if (got < n) break;
    done += n;
  }
}

/* ---- the rewrite of a key deletion ------------------------------------- */

bool writeAll(int fd, const uint8_t* data, uint32_t size) {
  while (size > 0) {
    ssize_t n = osFileCalls().write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<uint32_t>(n);
  }
  return true;
}

bool copyRange(int from, uint64_t start, uint64_t end, int to) {
  uint8_t chunk[kWindowSize];
  while (start < end) {
    uint64_t left = end - start;
    uint32_t n = left < sizeof chunk ? static_cast<uint32_t>(left) : sizeof chunk;
    if (readAt(from, start, chunk, n) != n || !writeAll(to, chunk, n)) return false;
    start += n;
  }
  return true;
}

/* The folder part of path into folder ("." when there is none). */
bool folderOf(const char* path, char* folder, size_t size) {
  const char* slash = strrchr(path, '/');
  if (!slash) {
    folder[0] = '.';
    folder[1] = 0;
    return true;
  }
  size_t n = static_cast<size_t>(slash - path);
  if (n == 0) n = 1;
  if (n >= size) return false;
  memcpy(folder, path, n);
  folder[n] = 0;
  return true;
}

const char* baseOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

constexpr size_t kPathSize = 4096;
/* As many links in a row as the system itself follows. */
constexpr int kMostLinks = 40;

/* The file a chain of symbolic links ends in, into target.  A rename over
** the link itself would put a file in the link's place and leave the file
** it names with the old text, so the file at the end is what is replaced,
** in its own folder.  That file must be the one that was read (status):
** a link changed in between gives no target, and so no rewrite. */
bool linkTarget(const char* path, const struct stat& status, char* target, size_t size) {
  size_t length = strlen(path);
  if (length >= size) return false;
  memcpy(target, path, length + 1);
  for (int hop = 0; hop <= kMostLinks; hop++) {
    struct stat st;
    if (osFileCalls().lstat(target, &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) {
      return S_ISREG(st.st_mode) && st.st_dev == status.st_dev && st.st_ino == status.st_ino;
    }
    char link[kPathSize];
    ssize_t n = osFileCalls().readlink(target, link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return false;
    /* A relative link names a file in the link's own folder. */
    size_t keep = link[0] == '/' ? 0 : static_cast<size_t>(baseOf(target) - target);
    if (keep + static_cast<size_t>(n) >= size) return false;
    memcpy(target + keep, link, static_cast<size_t>(n));
    target[keep + static_cast<size_t>(n)] = 0;
  }
  return false;
}

/* Make the directory entry of the rename durable too; a failure here
** cannot undo the rename and is not one. */
void syncFolder(const char* path) {
  char folder[kPathSize];
  if (!folderOf(path, folder, sizeof folder)) return;
  const PosixFileCalls& sys = osFileCalls();
  int fd = sys.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  (void)sys.fsync(fd);
  sys.close(fd);
}

/* The temporary file of a rewrite lies beside the file, as
** ".<file>.tarvex-rewrite.<six characters of mkostemp>": hidden, named by
** whose it is, and of a form no user gives a file of their own. */
const char kTemporaryMark[] = ".tarvex-rewrite.";
constexpr size_t kTemporaryRandom = 6;

bool temporaryName(const char* path, char* out, size_t size) {
  const char* base = baseOf(path);
  int n = snprintf(out, size, "%.*s.%s%sXXXXXX", static_cast<int>(base - path), path, base,
                   kTemporaryMark);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool isTemporaryCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/* Does the name prove to be that of a temporary file of base? */
bool isTemporaryOf(const char* name, const char* base) {
  size_t baseLength = strlen(base), markLength = sizeof kTemporaryMark - 1;
  if (name[0] != '.' || strncmp(name + 1, base, baseLength) != 0) return false;
  const char* rest = name + 1 + baseLength;
  if (strncmp(rest, kTemporaryMark, markLength) != 0) return false;
  rest += markLength;
  for (size_t i = 0; i < kTemporaryRandom; i++) {
    if (!isTemporaryCharacter(rest[i])) return false;
  }
  return rest[kTemporaryRandom] == 0;
}

/* Remove the temporary files of earlier rewrites that never finished (the
** process was killed between creating one and renaming it): each is a
** whole copy of the file, and nothing else would ever remove it.  Only
** regular files whose names are of the temporary form go; whatever else
** lies beside the file is the user's. */
void removeStaleTemporaries(const char* path) {
  char folder[kPathSize];
  if (!folderOf(path, folder, sizeof folder)) return;
  const char* base = baseOf(path);
  const PosixFileCalls& sys = osFileCalls();
  DIR* dir = sys.opendir(folder);
  if (!dir) return;
  int dirFd = sys.dirfd(dir);
  while (struct dirent* e = sys.readdir(dir)) {
    struct stat st;
    if (!isTemporaryOf(e->d_name, base) ||
        sys.fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    sys.unlinkat(dirFd, e->d_name, 0);
  }
  sys.closedir(dir);
}

/* The outcome of a rewrite, for the caller's log. */
void setOutcome(OsRewriteResult* result, uint32_t outcome, int error) {
  if (!result) return;
  result->outcome = outcome;
  result->reason[0] = 0;
  if (error) osErrorText(error, result->reason, sizeof result->reason);
}

/* A file the user marked read-only (no write bit for its owner), or one
** this process may not write, is not the module's to replace: a rename
** over it would succeed wherever the folder is writable. */
bool mayRewrite(const char* target, const struct stat& status) {
  if (!(status.st_mode & S_IWUSR)) return false;
  return osFileCalls().faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) == 0;
}

/* The extended attributes of the file, ACLs among them (on Linux an ACL is
** the attribute system.posix_acl_access), copied onto the new file.  What
** does not fit the buffers stops the rewrite rather than be dropped.  An
** attribute the system will not let this process set is no loss when the
** new file already carries the same value (a security label the system
** gave it, say). */
constexpr size_t kAttributeNamesSize = 4096;
constexpr size_t kAttributeValueSize = 65536;     /* the largest value Linux keeps */
char AttributeNames[kAttributeNamesSize];
uint8_t AttributeValue[kAttributeValueSize];
uint8_t AttributeHeld[kAttributeValueSize];

uint32_t copyAttributes(int from, int to, int* error) {
  const PosixFileCalls& sys = osFileCalls();
  *error = 0;
  ssize_t listed = sys.flistxattr(from, AttributeNames, sizeof AttributeNames);
  if (listed < 0) {
    if (errno == ENOTSUP) return kRewriteDone;      /* a file system without them */
    if (errno == ERANGE) return kRewriteAttributes;
    *error = errno;
    return kRewriteFailed;
  }
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(strlen(AttributeNames + at)) + 1) {
    const char* name = AttributeNames + at;
    ssize_t n = sys.fgetxattr(from, name, AttributeValue, sizeof AttributeValue);
    if (n < 0) {
      if (errno == ERANGE) return kRewriteAttributes;
      *error = errno;
      return kRewriteFailed;
    }
    if (sys.fsetxattr(to, name, AttributeValue, static_cast<size_t>(n), 0) == 0) continue;
    int refused = errno;
    ssize_t held = sys.fgetxattr(to, name, AttributeHeld, sizeof AttributeHeld);
    if (held != n || memcmp(AttributeHeld, AttributeValue, static_cast<size_t>(n)) != 0) {
      *error = refused;
      return kRewriteFailed;
    }
  }
  return kRewriteDone;
}

/* Write the file without the cut byte ranges (in file order, apart) into a
** temporary file beside it and rename that over it, flushed before the
** rename and its folder after it.  On any failure the file is as it was
** and the temporary file is gone.  A path that is a link is followed to
** the file it ends in; the links stay as they are.  Another hard link to
** the file keeps the old text: the rename gives this name a new file.
** The new file carries the old one's permissions, its owner where the
** system allows, and its extended attributes. */
bool rewriteWithoutAll(OpenFile& f, const char* path, const Span* cuts, int cutCount,
                       OsRewriteResult* result) {
  char target[kPathSize];
  if (!linkTarget(path, f.status, target, sizeof target)) {
    setOutcome(result, kRewriteFailed, ESTALE);
    return false;
  }
  if (!mayRewrite(target, f.status)) {
    setOutcome(result, kRewriteReadOnly, 0);
    return false;
  }
  removeStaleTemporaries(target);
  char temp[kPathSize];
  if (!temporaryName(target, temp, sizeof temp)) {
    setOutcome(result, kRewriteFailed, ENAMETOOLONG);
    return false;
  }
  const PosixFileCalls& sys = osFileCalls();
  int fd = sys.mkostemp(temp, O_CLOEXEC);
  if (fd < 0) {
    setOutcome(result, kRewriteFailed, errno);
    return false;
  }
  /* The owner first: a change of owner may clear the set-id bits that the
  ** mode then puts back, and the mode before the attributes, whose ACL
  ** holds the group bits. */
  (void)sys.fchown(fd, f.status.st_uid, f.status.st_gid);
  (void)sys.fchmod(fd, f.status.st_mode & 07777);
  int error = 0;
  uint32_t outcome = copyAttributes(f.source.fd, fd, &error);
  uint64_t size = static_cast<uint64_t>(f.status.st_size);
  uint64_t from = 0;
  bool ok = outcome == kRewriteDone;
  for (int i = 0; ok && i < cutCount; i++) {
    ok = copyRange(f.source.fd, from, cuts[i].offset, fd);
    from = cuts[i].offset + cuts[i].length;
  }
  ok = ok && copyRange(f.source.fd, from, size, fd) && sys.fsync(fd) == 0;
  if (!ok && outcome == kRewriteDone) {
    outcome = kRewriteFailed;
    error = errno;
  }
  if (sys.close(fd) != 0 && ok) {
    ok = false;
    outcome = kRewriteFailed;
    error = errno;
  }
  if (ok) {
    if (sys.rename(temp, target) == 0) {
      syncFolder(target);
      setOutcome(result, kRewriteDone, 0);
      return true;
    }
    outcome = kRewriteFailed;
    error = errno;
  }
  sys.unlink(temp);
  setOutcome(result, outcome, outcome == kRewriteFailed ? (error ? error : EIO) : 0);
  return false;
}

/* Two rewrites of one file never interleave, in this process or another:
** each holds the file's lock from before it reads the file until after its
** rename (the lock goes with the descriptor).  A file held by another is
** left to it; this deletion is skipped, never waited for. */
bool lockForRewrite(OpenFile& f, OsRewriteResult* result) {
  if (osFileCalls().flock(f.source.fd, LOCK_EX | LOCK_NB) == 0) return true;
  setOutcome(result, errno == EWOULDBLOCK ? kRewriteBusy : kRewriteFailed, errno);
  return false;
}

/* The answer for a key line: its value up to a NUL, the quotes of a quoted
** value taken off, cut to size - 1 characters; "" for a key without "=". */
uint32_t keyAnswer(Source& s, const Line& line, char* out, uint32_t size) {
  out[0] = 0;
  if (!line.hasValue) return 0;
  Span value = {line.value.offset, textLength(s, line.value)};
  uint8_t first = 0, last = 0;
  if (value.length >= 2 && fetch(s, value.offset, 1, &first) == 1 &&
      fetch(s, value.offset + value.length - 1, 1, &last) == 1 &&
      (first == '"' || first == '\'') && last == first) {
    value = {value.offset + 1, value.length - 2};
  }
  uint32_t length = copyText(s, value, out, size - 1);
  out[length] = 0;
  return length;
}

/* A key line's name as a caller can match it: up to its first NUL, into
** out (size bytes).  False when it is longer than size - 1 bytes. */
bool keyNameOf(Source& s, const Line& line, char* out, uint32_t size, uint32_t* length) {
  uint64_t n = line.name.length < size ? line.name.length : size;
  uint32_t got = fetch(s, line.name.offset, static_cast<uint32_t>(n), reinterpret_cast<uint8_t*>(out));
  const void* nul = memchr(out, 0, got);
  if (nul) {
    *length = static_cast<uint32_t>(static_cast<const char*>(nul) - out);
    return true;
  }
  if (got < n || got >= size) return false;
  *length = got;
  return true;
}

}  // namespace

/* ---- the four questions --------------------------------------------------- */

uint32_t iniGetString(const char* section, const char* key, char* out, uint32_t size,
                      const char* path) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  /* An empty key name asks for nothing, as on Windows. */
  if (!section || !key || !key[0]) return 0;
  OpenFile f;
  if (!openFile(f, path)) return 0;
  Source& s = f.source;
  Name sectionName = trimmedName(section), keyName = trimmedName(key);
  /* The unnamed section before the first header is the one named "". */
  bool inSection = sectionName.length == 0;
  bool usesCache = !inSection;
  if (usesCache && cacheHolds(f, path, sectionName)) {
    if (!LastSection.present) {
      closeFile(f);
      return 0;
    }
    seekSource(s, LastSection.body);
    inSection = true;
    usesCache = false;
  }
  KeyRun run = {false, false};
  Line line;
  bool found = false;
  while (!found && readLine(s, line)) {
    if (line.kind == kSectionLine) {
      if (inSection) break;         /* only the first section of a name */
      if (sameName(s, line.name, sectionName)) {
        inSection = true;
        if (usesCache) cacheStore(f, path, sectionName, true, line.end);
        usesCache = false;
      }
      continue;
    }
    if (line.kind != kKeyLine || !inSection || !keepKey(s, line, run)) continue;
    found = sameName(s, line.name, keyName);
  }
  if (usesCache) cacheStore(f, path, sectionName, false, 0);
  uint32_t length = found ? keyAnswer(s, line, out, size) : 0;
  closeFile(f);
  return length;
}

uint32_t iniGetSection(const char* section, char* out, uint32_t size, const char* path) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (size == 1) return 0;
  out[1] = 0;
  OpenFile f;
  if (!section || !openFile(f, path)) return 0;
  Source& s = f.source;
  Name sectionName = wholeName(section);
  bool inSection = sectionName.length == 0;
  KeyRun run = {false, false};
  ListOut list = {out, size, 0, false};
  Line line;
  while (!list.overflow && readLine(s, line)) {
    if (line.kind == kSectionLine) {
      if (inSection) break;
      inSection = sameName(s, line.name, sectionName);
      continue;
    }
    if (line.kind != kKeyLine || !inSection || !keepKey(s, line, run)) continue;
    /* Comments and bare empty lines are not part of the section's text;
    ** lines without "=" are, as their name alone. */
    if (startsWith(s, line.name, ';')) continue;
    if (!line.hasValue && isEmptyText(s, line.name)) continue;
    listPutText(list, s, line.name);
    if (line.hasValue) {
      listPut(list, '=');
      listPutText(list, s, line.value);
    }
    listPut(list, 0);
  }
  closeFile(f);
  if (list.overflow) {
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
  }
  out[list.used] = 0;
  if (list.used + 1 < size) out[list.used + 1] = 0;
  return list.used;
}

uint32_t iniGetSectionNames(char* out, uint32_t size, const char* path) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (size == 1) return 0;
  out[1] = 0;
  OpenFile f;
  if (!openFile(f, path)) return 0;
  Source& s = f.source;
  uint32_t used = 0;
  bool cut = false;
  Line line;
  while (readLine(s, line)) {
    if (line.kind != kSectionLine) continue;
    uint64_t length = textLength(s, line.name);
    if (length == 0) continue;            /* "[]" names no section */
    /* A name is listed only when it, its NUL and the list's final NUL fit
    ** and the list still ends short of size - 2, the result that means
    ** "cut" on Windows.  A name that does not fit is not listed cut short:
    ** a cut name could select another aircraft's section. */
    if (used + length + 3 >= size) {
      cut = true;
      break;
    }
    used += copyText(s, {line.name.offset, length}, out + used, static_cast<uint32_t>(length));
    out[used++] = 0;
  }
  closeFile(f);
  if (cut) {
    memset(out + used, 0, size - used);
    return size - 2;
  }
  out[used] = 0;
  if (used + 1 < size) out[used + 1] = 0;
  return used;
}

int iniDeleteKey(const char* section, const char* key, const char* path) {
  if (!section || !key) return 0;
  OpenFile f;
  if (!openFile(f, path)) return 0;
  if (!lockForRewrite(f, nullptr)) {
    closeFile(f);
    return 0;
  }
  Source& s = f.source;
  Name sectionName = wholeName(section), keyName = wholeName(key);
  /* The first key of the name in the first section of the name that has
  ** one; the unnamed part before the first header is never a section. */
  bool inSection = false;
  KeyRun run = {false, false};
  Line line;
  bool found = false;
  while (!found && readLine(s, line)) {
    if (line.kind == kSectionLine) {
      inSection = !isEmptyText(s, line.name) && sameName(s, line.name, sectionName);
      run = {false, false};
      continue;
    }
    if (line.kind != kKeyLine || !inSection || !keepKey(s, line, run)) continue;
    found = sameName(s, line.name, keyName);
  }
  Span cut = {line.start, line.end - line.start};
  bool removed = found && rewriteWithoutAll(f, path, &cut, 1, nullptr);
  closeFile(f);
  if (removed) LastSection.valid = false;
  return removed ? 1 : 0;
}

/* One pass over the file: the keys of the first section of the name are
** answered as iniGetString would answer them, and keys of later sections
** of the name are reported present (iniDeleteKey would find them there).
** The unnamed part before the first header is left to iniGetString, as is a
** name with blanks around it (the two readers trim section names
** differently there). */
int iniReadSection(const char* section, const ProfileKeys* keys, const char* path) {
  if (!section || !keys || keys->valueSize == 0 || keys->valueSize > kProfileValueMax) return 0;
  /* A wanted name must fit the name buffer below to be found. */
  if (keys->maxNameLength >= kProfileValueMax) return 0;
  Name sectionName = trimmedName(section);
  if (sectionName.length == 0 || sectionName.length != strlen(section)) return 0;
  OpenFile f;
  if (!openFile(f, path)) return 1;     /* no file: no keys, as key by key */
  Source& s = f.source;
  char name[kProfileValueMax];
  char value[kProfileValueMax];
  uint32_t nameSize = keys->maxNameLength + 1 < sizeof name ? keys->maxNameLength + 1 : sizeof name;
  bool inFirst = false, firstSeen = false, inLater = false;
  Line line;
  while (readLine(s, line)) {
    if (line.kind == kSectionLine) {
      bool match = sameName(s, line.name, sectionName);
      if (inFirst) firstSeen = true;
      inFirst = match && !firstSeen;
      inLater = match && firstSeen;
      continue;
    }
    if (line.kind != kKeyLine || !(inFirst || inLater)) continue;
    uint32_t length = 0;
    if (!keyNameOf(s, line, name, nameSize, &length) || length == 0) continue;
    int32_t slot = keys->slotOf(keys->context, name, length);
    if (slot < 0) continue;
    if (inFirst) {
      uint32_t n = keyAnswer(s, line, value, keys->valueSize);
      keys->take(keys->context, slot, value, n, 1);
    } else {
      keys->take(keys->context, slot, nullptr, 0, 0);
    }
  }
  closeFile(f);
  return 1;
}

/* Each key's line as iniDeleteKey would find it (the first key of the name
** in the first section of the name that has one), all cut in one rewrite. */
int iniDeleteKeys(const char* section, const char* const* keys, int count, uint8_t* deleted,
                  const char* path, OsRewriteResult* result) {
  constexpr int kMost = 64;
  setOutcome(result, kRewriteDone, 0);
  if (!section || !keys || !deleted || count <= 0 || count > kMost) return 0;
  memset(deleted, 0, static_cast<size_t>(count));
  OpenFile f;
  if (!openFile(f, path)) return 0;
  if (!lockForRewrite(f, result)) {
    closeFile(f);
    return 0;
  }
  Source& s = f.source;
  Name sectionName = wholeName(section);
  /* The lines cut, in file order, with the key that cuts each one; after
  ** them room for the line ends of blank lines (below). */
  Span cuts[2 * kMost];
  int cutKey[kMost];
  int cutCount = 0;
  bool inSection = false;
  Line line;
  while (cutCount < count && readLine(s, line)) {
    if (line.kind == kSectionLine) {
      inSection = !isEmptyText(s, line.name) && sameName(s, line.name, sectionName);
      continue;
    }
    /* An empty name deletes the first line of an empty name, as
    ** iniDeleteKey does (its rule for a run of them keeps the first). */
    if (line.kind != kKeyLine || !inSection) continue;
    for (int i = 0; i < count; i++) {
      if (deleted[i] || !keys[i] || !sameName(s, line.name, wholeName(keys[i]))) continue;
      deleted[i] = 1;
      cutKey[cutCount] = i;
      cuts[cutCount++] = {line.start, line.end - line.start};
      break;
    }
  }
  /* One key after the other, a line that ends in a lone "\r" is deleted
  ** with the "\n" of a blank line that follows it by then (the lines
  ** between gone before it): the two read as one "\r\n".  The same bytes
  ** go here. */
  int lineCuts = cutCount;
  bool gone[kMost] = {};
  for (int key = 0; key < count; key++) {
    int c = 0;
    while (c < lineCuts && cutKey[c] != key) c++;
    if (c == lineCuts) continue;
    gone[c] = true;
    uint64_t next = cuts[c].offset + cuts[c].length;
    uint8_t last = 0;
    if (fetch(s, next - 1, 1, &last) != 1 || last != '\r') continue;
    for (bool passed = true; passed;) {
      passed = false;
      for (int d = 0; d < cutCount && !passed; d++) {
        passed = cuts[d].offset == next && (d >= lineCuts || gone[d]);
        if (passed) next += cuts[d].length;
      }
    }
    uint8_t after = 0;
    if (fetch(s, next, 1, &after) == 1 && after == '\n') cuts[cutCount++] = {next, 1};
  }
  /* In file order for the rewrite. */
  for (int i = 1; i < cutCount; i++) {
    for (int j = i; j > 0 && cuts[j].offset < cuts[j - 1].offset; j--) {
      Span t = cuts[j];
      cuts[j] = cuts[j - 1];
      cuts[j - 1] = t;
    }
  }
  bool removed = cutCount > 0 && rewriteWithoutAll(f, path, cuts, cutCount, result);
  closeFile(f);
  if (!removed) {
    memset(deleted, 0, static_cast<size_t>(count));
    return 0;
  }
  LastSection.valid = false;
  return lineCuts;
}

void iniResetState() { memset(&LastSection, 0, sizeof LastSection); }

}  // namespace tvx
