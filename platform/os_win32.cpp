/*
** os_win32.cpp: the OS methods of the module on Windows.
**
** Each method is the Win32 service itself, with the few guards the module
** relies on: a file name that does not fit is no file name, a section list
** that Windows had to cut never ends in a cut name, and a key deletion
** tells whether it removed anything.
*/
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstring>

#include "platform/os.h"

namespace tvx {

static_assert(sizeof(JOYINFOEX) == sizeof(JoyInfoEx), "JOYINFOEX layout");

/* Stored by DllMain on every call. */
static HMODULE ModuleHandle = nullptr;

void osSetModuleHandle(void* module) { ModuleHandle = static_cast<HMODULE>(module); }

/* ---- module and libraries ----------------------------------------------- */

/* GetModuleFileNameA returns the buffer size when it had to cut the name
** (and older systems then leave it without a NUL): that is no name. */
static uint32_t winModuleFileName(char* out, uint32_t size) {
  if (!out || size == 0) return 0;
  DWORD n = GetModuleFileNameA(ModuleHandle, out, size);
  if (n == 0 || n >= size) {
    out[0] = 0;
    return 0;
  }
  return n;
}

static OsLibrary winFindLoadedModule(const char* name) {
  return reinterpret_cast<OsLibrary>(GetModuleHandleA(name));
}

static OsLibrary winLibraryLoad(const char* path) {
  return reinterpret_cast<OsLibrary>(LoadLibraryA(path));
}

static void* winLibrarySymbol(OsLibrary lib, const char* name) {
  if (!lib || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

static void winLibraryFree(OsLibrary lib) {
  if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}

/* ---- the log file -------------------------------------------------------- */

/* The log is the module's own file at its own name.  Whatever is at the
** name and is no plain file (a link, a folder, a device) is left alone; the
** open does not follow a link that took its place meanwhile, so it would
** write into the link itself, never through it.  Others may read the log
** while it is open but not write it: a second module in the same folder
** cannot open it, and so neither empties the first one's log nor writes
** into it. */
static OsFile winFileCreate(const char* path) {
  if (!path || !path[0]) return nullptr;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
    return nullptr;
  }
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : static_cast<OsFile>(h);
}

static int winFileWrite(OsFile file, const void* data, uint32_t size) {
  DWORD written = 0;
  if (!file || !WriteFile(static_cast<HANDLE>(file), data, size, &written, nullptr)) return 0;
  return written == size ? 1 : 0;
}

static void winFileClose(OsFile file) {
  if (file) CloseHandle(static_cast<HANDLE>(file));
}

/* A folder or a device in place of a file is no file of the module's. */
static uint32_t winFileKind(const char* path) {
  DWORD attributes = path && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return kFileMissing;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kFileOther;
  return kFileRegular;
}

static uint32_t winNameKind(const char* path) {
  DWORD attributes = path && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return kFileMissing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kFileLink;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kFileOther;
  return kFileRegular;
}

/* Words for the errors a configuration meets, the same in every language
** of the system; another is named by its number. */
static void errorText(DWORD error, char* out, uint32_t size) {
  if (!out || size == 0) return;
  const char* text = nullptr;
  switch (error) {
    case ERROR_ACCESS_DENIED: text = "Access is denied"; break;
    case ERROR_SHARING_VIOLATION: text = "the file is in use by another process"; break;
    case ERROR_LOCK_VIOLATION: text = "a part of the file is locked by another process"; break;
    case ERROR_WRITE_PROTECT: text = "the disk is write-protected"; break;
    case ERROR_DISK_FULL: text = "the disk is full"; break;
    default: break;
  }
  if (text) {
    uint32_t n = 0;
    for (; text[n] && n + 1 < size; n++) out[n] = text[n];
    out[n] = 0;
    return;
  }
  char digits[16];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + error % 10);
    error /= 10;
  } while (error && n < sizeof digits);
  const char prefix[] = "error ";
  uint32_t at = 0;
  for (uint32_t i = 0; prefix[i] && at + 1 < size; i++) out[at++] = prefix[i];
  while (n > 0 && at + 1 < size) out[at++] = digits[--n];
  out[at] = 0;
}

/* The system's reader converts UTF-16 itself: only what it cannot open,
** and a file too large, are problems here. */
static uint32_t winFileProblem(const char* path, char* reason, uint32_t size) {
  if (reason && size) reason[0] = 0;
  if (!path || !path[0]) return kFileFine;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return kFileFine;
    if (error == ERROR_CANT_RESOLVE_FILENAME) return kFileLinkLoop;
    errorText(error, reason, size);
    return kFileUnreadable;
  }
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kFileNotRegular;
  uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (bytes > kConfigSizeLimit) return kFileTooLarge;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_CANT_RESOLVE_FILENAME) return kFileLinkLoop;
    errorText(error, reason, size);
    return kFileUnreadable;
  }
  CloseHandle(h);
  return kFileFine;
}

/* ---- time ---------------------------------------------------------------- */

static uint32_t winTickCount() { return GetTickCount(); }

static void winSleep(uint32_t ms) { Sleep(ms); }

/* ---- configuration file ---------------------------------------------------- */

static uint32_t winProfileString(const char* section, const char* key, char* out,
                                 uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, "", out, size, path);
}

/* A list needs room for its two final NULs; given less, Windows may write
** past the buffer. */
static uint32_t winProfileSection(const char* section, char* out, uint32_t size,
                                  const char* path) {
  if (!out || size < 2) {
    if (out && size) out[0] = 0;
    return 0;
  }
  return GetPrivateProfileSectionA(section, out, size, path);
}

/* When the names do not fit, Windows lists the last one cut short and
** returns size - 2.  A cut name could select another aircraft's section,
** so the last name of a cut list is dropped. */
static uint32_t winProfileSectionNames(char* out, uint32_t size, const char* path) {
  if (!out || size < 2) {
    if (out && size) out[0] = 0;
    return 0;
  }
  uint32_t n = GetPrivateProfileSectionNamesA(out, size, path);
  if (n < size - 2) return n;
  out[size - 2] = 0;
  out[size - 1] = 0;
  uint32_t last = 0;
  for (uint32_t i = 0; i < size - 2; i += static_cast<uint32_t>(strlen(out + i)) + 1) {
    if (!out[i]) break;
    last = i;
  }
  memset(out + last, 0, size - last);
  return size - 2;
}

/* The size and last write of a file, to see whether Windows rewrote it. */
struct FileState {
  bool present;
  WIN32_FILE_ATTRIBUTE_DATA data;
};

static FileState fileState(const char* path) {
  FileState state;
  memset(&state, 0, sizeof state);
  state.present = GetFileAttributesExA(path, GetFileExInfoStandard, &state.data) != 0;
  return state;
}

static bool sameFileState(const FileState& a, const FileState& b) {
  return a.present == b.present && a.data.nFileSizeLow == b.data.nFileSizeLow &&
         a.data.nFileSizeHigh == b.data.nFileSizeHigh &&
         CompareFileTime(&a.data.ftLastWriteTime, &b.data.ftLastWriteTime) == 0;
}

/* Windows rewrites the file only when it removed a line, and does not say
** whether it did: a rewritten file is a removed key. */
static int deleteKey(const char* section, const char* key, const char* path, DWORD* error) {
  FileState before = fileState(path);
  if (!WritePrivateProfileStringA(section, key, nullptr, path)) {
    if (error) *error = GetLastError();
    return 0;
  }
  return before.present && !sameFileState(before, fileState(path)) ? 1 : 0;
}

static int winProfileDeleteKey(const char* section, const char* key, const char* path) {
  return deleteKey(section, key, path, nullptr);
}

/* ---- a whole section at once ----------------------------------------------
** Windows answers every profile call by finding the file, parsing it and
** walking it, so a thousand key questions cost a thousand readings.  One
** listing of the section names and one of the section give what the key
** questions would: GetPrivateProfileSectionA lists the first section of a
** name, its keys with their names and values trimmed as
** GetPrivateProfileStringA sees them (comments and empty lines left out).
** Where the listing leaves any doubt the method declines, and the caller
** asks key by key:
**   - either list did not fit its buffer;
**   - the section name has blanks around it (a key question trims them, a
**     listing does not);
**   - the section name may occur twice (a deletion could then find a key
**     in a later section that this listing does not show);
**   - a key name holds a byte above 0x7F (how Windows folds its case is
**     not this layer's to guess).
** A value near the caller's buffer size is handed over as unknown: how
** Windows cuts a long quoted value is asked of Windows itself. */

static char SectionNamesList[64 * 1024];
static char SectionListing[256 * 1024];

static bool isAscii(const char* text, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(text[i]) > 0x7F) return false;
  }
  return true;
}

static char asciiFold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

static bool sameAsciiNoCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (asciiFold(a[i]) != asciiFold(b[i])) return false;
  }
  return true;
}

/* Could Windows take name for the section?  Equal in ASCII letter case, or
** of the same length with bytes whose case folding is not ASCII's. */
static bool maySameSection(const char* name, const char* section) {
  size_t n = strlen(name);
  if (n != strlen(section)) return false;
  if (isAscii(name, n) && isAscii(section, n)) return sameAsciiNoCase(name, section, n);
  return true;
}

static bool sectionOnceInFile(const char* section, const char* path) {
  uint32_t size = sizeof SectionNamesList;
  uint32_t n = GetPrivateProfileSectionNamesA(SectionNamesList, size, path);
  if (n >= size - 2) return false;
  SectionNamesList[n] = 0;
  int seen = 0;
  for (const char* name = SectionNamesList; *name; name += strlen(name) + 1) {
    if (maySameSection(name, section)) seen++;
  }
  return seen <= 1;
}

/* The answer GetPrivateProfileStringA gives for a listed value: without the
** quotes of a quoted value.  Null when the value is too near the buffer
** size to be sure of the cut. */
static const char* listedAnswer(const char* value, uint32_t valueSize, char* out,
                                uint32_t* length) {
  size_t n = strlen(value);
  if (n + 5 > valueSize) return nullptr;
  if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) {
    value++;
    n -= 2;
  }
  memcpy(out, value, n);
  out[n] = 0;
  *length = static_cast<uint32_t>(n);
  return out;
}

/* Space and the control characters: more than Windows trims, never less. */
static bool blanksAround(const char* name) {
  size_t n = strlen(name);
  return n > 0 && (static_cast<unsigned char>(name[0]) <= ' ' ||
                   static_cast<unsigned char>(name[n - 1]) <= ' ');
}

static int winProfileReadSection(const char* section, const ProfileKeys* keys,
                                 const char* path) {
  if (!section || !section[0] || blanksAround(section) || !keys || keys->valueSize == 0 ||
      keys->valueSize > kProfileValueMax) {
    return 0;
  }
  if (!sectionOnceInFile(section, path)) return 0;
  uint32_t size = sizeof SectionListing;
  uint32_t n = GetPrivateProfileSectionA(section, SectionListing, size, path);
  if (n >= size - 2) return 0;
  SectionListing[n] = 0;
  for (const char* entry = SectionListing; *entry; entry += strlen(entry) + 1) {
    if (!isAscii(entry, strcspn(entry, "="))) return 0;
  }
  char value[kProfileValueMax];
  for (const char* entry = SectionListing; *entry; entry += strlen(entry) + 1) {
    const char* equals = strchr(entry, '=');
    size_t nameLength = equals ? static_cast<size_t>(equals - entry) : strlen(entry);
    if (nameLength == 0 || nameLength > keys->maxNameLength) continue;
    int32_t slot = keys->slotOf(keys->context, entry, static_cast<uint32_t>(nameLength));
    if (slot < 0) continue;
    uint32_t length = 0;
    const char* answer = "";
    if (equals) answer = listedAnswer(equals + 1, keys->valueSize, value, &length);
    keys->take(keys->context, slot, answer, length, 1);
  }
  return 1;
}

/* The deletions of one file are made under a mutex named after the file
** (its path, folded to upper case, as a hash), which another process
** running the module on the same file takes too: two rewrites never
** interleave, and one that finds the mutex taken is skipped, never waits.
** A lock on the file itself would not do: the system's writer opens the
** file for itself alone. */
static HANDLE rewriteMutex(const char* path) {
  /* The path is the module's own, always a full one. */
  uint64_t hash = 14695981039346656037ull;
  for (const char* p = path; *p; p++) {
    char c = *p == '/' ? '\\' : *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  char name[] = "TARVEX5-rewrite-0000000000000000";
  for (int i = 0; i < 16; i++) {
    name[sizeof name - 2 - i] = "0123456789abcdef"[hash & 15];
    hash >>= 4;
  }
  return CreateMutexA(nullptr, FALSE, name);
}

static void setOutcome(OsRewriteResult* result, uint32_t outcome, DWORD error) {
  if (!result) return;
  result->outcome = outcome;
  result->reason[0] = 0;
  if (error) errorText(error, result->reason, sizeof result->reason);
}

/* The system's writer rewrites the file in place, so the file keeps its
** security descriptor and its attributes.  A file marked read-only is not
** rewritten at all. */
static int winProfileDeleteKeys(const char* section, const char* const* keys, int count,
                                uint8_t* deleted, const char* path, OsRewriteResult* result) {
  setOutcome(result, kRewriteDone, 0);
  for (int i = 0; i < count; i++) deleted[i] = 0;
  DWORD attributes = path && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    setOutcome(result, kRewriteReadOnly, 0);
    return 0;
  }
  HANDLE mutex = rewriteMutex(path);
  if (!mutex) {
    setOutcome(result, kRewriteFailed, GetLastError());
    return 0;
  }
  DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    setOutcome(result, kRewriteBusy, 0);
    return 0;
  }
  int removed = 0;
  DWORD error = 0;
  for (int i = 0; i < count; i++) {
    deleted[i] = static_cast<uint8_t>(deleteKey(section, keys[i], path, &error));
    removed += deleted[i];
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (error) setOutcome(result, kRewriteFailed, error);
  return removed;
}

/* ---- joystick and error mode ------------------------------------------------ */

static uint32_t winJoyGetPosEx(uint32_t joystick, JoyInfoEx* info) {
  return joyGetPosEx(joystick, reinterpret_cast<JOYINFOEX*>(info));
}

static uint32_t winSetErrorMode(uint32_t mode) { return SetErrorMode(mode); }

/* ---- the live page ---------------------------------------------------------
** A named mapping Local\tarvex-live-<pid> on the paging file, with the
** process's default security.  A name that is taken already is another's:
** no page then.  The handle stays open while the page is in use. */
static HANDLE PageMapping = nullptr;

static void pageName(char* out, uint32_t pid) {
  static const char kPrefix[] = "Local\\tarvex-live-";
  std::memcpy(out, kPrefix, sizeof kPrefix - 1);
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid != 0);
  char* at = out + sizeof kPrefix - 1;
  while (n > 0) *at++ = digits[--n];
  *at = 0;
}

static void* winPageMake(uint32_t size, uint32_t* pid) {
  const uint32_t self = GetCurrentProcessId();
  if (pid) *pid = self;
  if (PageMapping) return nullptr;
  char name[48];
  pageName(name, self);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (!mapping) return nullptr;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    return nullptr;
  }
  void* page = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
  if (!page) {
    CloseHandle(mapping);
    return nullptr;
  }
  PageMapping = mapping;
  return page;
}

static void winPageDrop(void* page, uint32_t) {
  if (page) UnmapViewOfFile(page);
  if (PageMapping) CloseHandle(PageMapping);
  PageMapping = nullptr;
}

/* ---- the table ------------------------------------------------------------- */

static const OsMethods Win32Methods = {
    .moduleFileName = winModuleFileName,
    .findLoadedModule = winFindLoadedModule,
    .fileCreate = winFileCreate,
    .fileWrite = winFileWrite,
    .fileClose = winFileClose,
    .tickCount = winTickCount,
    .sleep = winSleep,
    .libraryLoad = winLibraryLoad,
    .librarySymbol = winLibrarySymbol,
    .libraryFree = winLibraryFree,
    .profileString = winProfileString,
    .profileSection = winProfileSection,
    .profileSectionNames = winProfileSectionNames,
    .profileDeleteKey = winProfileDeleteKey,
    .profileReadSection = winProfileReadSection,
    .profileDeleteKeys = winProfileDeleteKeys,
    .joyGetPosEx = winJoyGetPosEx,
    .setErrorMode = winSetErrorMode,
    .fileKind = winFileKind,
    .nameKind = winNameKind,
    .fileProblem = winFileProblem,
    .pageMake = winPageMake,
    .pageDrop = winPageDrop,
};

const OsMethods& osPlatform() { return Win32Methods; }

/* Nothing is looked up lazily on Windows; the module handle belongs to the
** loaded library and stays. */
void osResetState() {}

}  // namespace tvx
