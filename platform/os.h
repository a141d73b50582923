/*
** os.h: the one layer of the module that touches the operating system.
**
** Every OS service the module uses is reached through the OsMethods table
** below.  There is one implementation for Win32 (os_win32.cpp) over the
** real API and one for POSIX (os_posix.cpp, with the module's own INI
** reader in ini_posix.cpp).  Tests install a table of their own with
** osInstall() to replace the clock and the sleep, or to make any call fail;
** osInstall(nullptr) puts the platform's table back.
**
** Nothing here allocates on the heap: the POSIX INI reader streams the file
** through a fixed buffer, and a key deletion copies it the same way.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* The multimedia joystick reading: thirteen u32 fields, 52 bytes. */
struct JoyInfoEx {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwXpos;
  uint32_t dwYpos;
  uint32_t dwZpos;
  uint32_t dwRpos;
  uint32_t dwUpos;
  uint32_t dwVpos;
  uint32_t dwButtons;
  uint32_t dwButtonNumber;
  uint32_t dwPOV;
  uint32_t dwReserved1;
  uint32_t dwReserved2;
};
static_assert(sizeof(JoyInfoEx) == 52, "JOYINFOEX is 52 bytes");

/* joyGetPosEx results the module distinguishes. */
inline constexpr uint32_t kJoyErrParms = 165;      /* JOYERR_PARMS */
inline constexpr uint32_t kJoyErrBadDevice = 2;    /* MMSYSERR_BADDEVICEID */

/* Library and host-module file names of this platform. */
#ifdef _WIN32
#define TVX_HOST_MODULE_1 "KOVREL4.DLL"
#define TVX_HOST_MODULE_2 "KOVRES.DLL"
#define TVX_EPIC_LIBRARY "EPICIO.DLL"
#define TVX_PATH_SEPARATOR '\\'
#else
#define TVX_HOST_MODULE_1 "KOVREL4.so"
#define TVX_HOST_MODULE_2 "KOVRES.so"
#define TVX_EPIC_LIBRARY "EPICIO.so"
#define TVX_PATH_SEPARATOR '/'
#endif

/* Whether a path names its file wherever the process stands: on Windows a
** drive and a backslash or a UNC name, elsewhere a leading "/".  A name
** without a folder means the Windows folder to the private-profile
** functions, so the module hands them only full paths. */
inline bool isFullPath(const char* path) {
#ifdef _WIN32
  if (path[0] == '\\' && path[1] == '\\') return true;
  bool drive = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return drive && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
#else
  return path[0] == '/';
#endif
}

using OsFile = void*;      /* nullptr = no file */
using OsLibrary = void*;   /* nullptr = no library */

/* What sits at a file name.  The module reads and writes only regular
** files (or links to them): anything else there, a folder, a pipe, a
** socket or a device, is no configuration and no log. */
enum OsFileKind : uint32_t {
  kFileMissing = 0,
  kFileRegular = 1,
  kFileOther = 2,
  kFileLink = 3,      /* only from nameKind, which does not follow links */
};

/* A configuration larger than this is not read at all: every question
** would pass over the whole file, a thousand of them at each aircraft
** change, and no configuration of this module comes near it. */
inline constexpr uint64_t kConfigSizeLimit = 16u * 1024u * 1024u;

/* Why the file at a name cannot serve as the configuration (fileProblem).
** A name with nothing at it is no problem: it is a configuration without
** keys. */
enum OsFileProblem : uint32_t {
  kFileFine = 0,
  kFileNotRegular = 1,    /* a folder, a pipe, a socket or a device */
  kFileUnreadable = 2,    /* the reason holds the system's words */
  kFileLinkLoop = 3,      /* links that lead round in a circle */
  kFileTooLarge = 4,      /* over kConfigSizeLimit */
  kFileUtf16 = 5,         /* UTF-16 text where the platform reads bytes */
};

/* What became of a deletion of keys (profileDeleteKeys), with the
** system's words for a failure. */
enum OsRewriteOutcome : uint32_t {
  kRewriteDone = 0,       /* the file was rewritten, or no key was there */
  kRewriteReadOnly = 1,   /* marked read-only, or not ours to write */
  kRewriteBusy = 2,       /* another process is rewriting it right now */
  kRewriteAttributes = 3, /* its extended attributes would not fit */
  kRewriteFailed = 4,     /* a step failed; the reason says which */
};
inline constexpr uint32_t kReasonSize = 96;
struct OsRewriteResult {
  uint32_t outcome;
  char reason[kReasonSize];   /* NUL-terminated, "" when there is none */
};

/* What the caller of profileReadSection wants from a section: the keys it
** may ask for, by slot.  Names are passed without their NUL and with their
** blanks trimmed; names longer than maxNameLength are never wanted, nor
** names that start with ";" (comment lines, which a Windows section listing
** leaves out). */
inline constexpr uint32_t kProfileValueMax = 256;   /* largest valueSize */

struct ProfileKeys {
  void* context;
  uint32_t valueSize;        /* the buffer profileString would be given */
  uint32_t maxNameLength;
  /* The slot of a wanted name, or -1. */
  int32_t (*slotOf)(void* context, const char* name, uint32_t length);
  /* A key found.  In the first section of the name (inFirst 1) value is
  ** profileString's answer, NUL-terminated, or null when the platform
  ** cannot tell it (ask profileString); in a later one (inFirst 0) value
  ** is null and only the key's presence counts.  A key without a value
  ** is handed over with "" in the first section. */
  void (*take)(void* context, int32_t slot, const char* value,
               uint32_t length, int inFirst);
};

struct OsMethods {
  /* The module's own full file name into out (size bytes, NUL-terminated).
  ** Returns its length, or 0 when it cannot be read or does not fit. */
  uint32_t (*moduleFileName)(char* out, uint32_t size);

  /* A module already loaded into the process, by file name (never loads). */
  OsLibrary (*findLoadedModule)(const char* name);

  /* Log file: create anew (truncate), write, close.  The log is the
  ** module's own file: only a regular file at path itself is created or
  ** truncated, never one reached through a link; a link or anything else
  ** at path gives no file, and at once.  The file stays held while it is
  ** open, and one that another process holds gives no file either (and
  ** is not truncated): two modules in one folder never write one log. */
  OsFile (*fileCreate)(const char* path);
  int (*fileWrite)(OsFile file, const void* data, uint32_t size); /* 1 ok */
  void (*fileClose)(OsFile file);

  /* Milliseconds since an arbitrary start, wrapping at 2^32. */
  uint32_t (*tickCount)();
  void (*sleep)(uint32_t ms);

  /* Libraries: load by name or path (the system's search for a bare name),
  ** look up a symbol (nullptr if missing), unload. */
  OsLibrary (*libraryLoad)(const char* path);
  void* (*librarySymbol)(OsLibrary lib, const char* name);
  void (*libraryFree)(OsLibrary lib);

  /* Private-profile reads, with the semantics of the Windows functions of
  ** the same purpose: an empty default, the result NUL-terminated and cut
  ** to size - 1, the length returned.  Section lists are NUL-separated and
  ** end in two NULs.  A path that is not a regular file reads as no file. */
  uint32_t (*profileString)(const char* section, const char* key, char* out,
                            uint32_t size, const char* path);
  uint32_t (*profileSection)(const char* section, char* out, uint32_t size,
                             const char* path);
  uint32_t (*profileSectionNames)(char* out, uint32_t size, const char* path);
  /* Delete one key; the file is rewritten only when the key exists, and
  ** then atomically.  A symbolic link is followed: the file it ends in is
  ** rewritten and the link stays.  A read-only file, or one another
  ** rewrite holds, is left as it is.  Returns 1 when the key was deleted. */
  int (*profileDeleteKey)(const char* section, const char* key,
                          const char* path);

  /* A whole section in one reading (may be null: ask key by key).  Hands
  ** over every key of the section that keys->slotOf knows, with the answer
  ** profileString would give for it, and the keys of the same name in any
  ** later section of that name (which a deletion would find).  Returns 1
  ** when every key was handed over, 0 when the caller must ask key by key;
  ** what was handed over before a 0 is then to be forgotten. */
  int (*profileReadSection)(const char* section, const ProfileKeys* keys,
                            const char* path);
  /* Delete several keys of one section (may be null: one call per key),
  ** each as profileDeleteKey would, with at most one rewrite of the file.
  ** deleted[i] becomes 1 for each key removed; returns their number.  A
  ** file that is read-only, that another process is rewriting, or whose
  ** attributes the rewrite could not carry over is left as it is, and
  ** result (when given) says which; it is never waited for. */
  int (*profileDeleteKeys)(const char* section, const char* const* keys,
                           int count, uint8_t* deleted, const char* path,
                           OsRewriteResult* result);

  /* Joystick reading; 0 = success, else an error number. */
  uint32_t (*joyGetPosEx)(uint32_t joystick, JoyInfoEx* info);

  /* Process error mode; returns the previous mode. */
  uint32_t (*setErrorMode)(uint32_t mode);

  /* What is at path, links followed (an OsFileKind), found without
  ** opening it.  Only for telling the user: every method above that opens
  ** a file checks what it opened itself. */
  uint32_t (*fileKind)(const char* path);

  /* What is at path itself (an OsFileKind): a link there, whatever it
  ** leads to, is kFileLink.  For telling the user why there is no log. */
  uint32_t (*nameKind)(const char* path);

  /* Whether the file at path can serve as the configuration (an
  ** OsFileProblem), with the system's words for an unreadable one in
  ** reason (size bytes).  Looks once, for the log; the readers above
  ** refuse on their own what they cannot read. */
  uint32_t (*fileProblem)(const char* path, char* reason, uint32_t size);

  /* The live page: a block of size bytes of shared memory, zero-filled,
  ** under a name made from the process id (*pid gets it), which only the
  ** user running the process may open.  A name already taken is never
  ** reused or removed: no page then.  Returns its address, or nullptr.
  ** Made at start and dropped at stop, never in a cycle. */
  void* (*pageMake)(uint32_t size, uint32_t* pid);
  /* Unmap the page and remove its name (the module made it). */
  void (*pageDrop)(void* page, uint32_t size);
};

/* The methods in force. */
const OsMethods& os();
/* The platform's own methods. */
const OsMethods& osPlatform();
/* Replace the methods in force (tests); nullptr restores the platform's. */
void osInstall(const OsMethods* methods);

/* Forget what the platform layer has looked up or cached (the joystick
** entry, the INI reader's section position) so that the next call starts
** as after loading.  The table installed by osInstall() is left alone: it
** belongs to whoever installed it. */
void osResetState();

#ifdef _WIN32
/* DllMain hands the module handle to the Win32 layer. */
void osSetModuleHandle(void* module);
#endif

}  // namespace tvx
