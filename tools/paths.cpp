/*
** paths.cpp: full paths for the tools (see paths.h).
*/
#include "tools/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/os.h"
#include "tools/format.h"

namespace tvxtools {

#ifdef _WIN32

/* Names that open a device in every folder, with or without an extension. */
static bool isReservedDeviceName(const std::string& typed) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  // The base name is what follows the last backslash, slash or colon, cut at its first dot. For
  // example, "C:\dir\con.txt" gives "con", then "CON" once uppercased.
  size_t start = typed.find_last_of("\\/:");
  std::string base = typed.substr(start == std::string::npos ? 0 : start + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  for (char& c : base) {
    // The uppercasing is ASCII only, so "nul", "Nul" and "NUL" all compare equal to "NUL".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  /* COM1..COM9 and LPT1..LPT9. */
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string invalidPathReason(const std::string& typed) {
  if (typed.empty()) return "an empty name is no file name";
  for (unsigned char c : typed) {
    // Control characters are reported in hex, a tab as "0x09". The other characters listed are
    // shown as themselves.
    if (c < 0x20 || std::strchr("<>\"|?*", c)) {
      return "a file name cannot hold the character " +
             (c < 0x20 ? format("0x%02X", static_cast<unsigned>(c)) : std::string(1, static_cast<char>(c)));
    }
  }
  /* A colon belongs only after the drive letter. */
  if (typed.find(':', 2) != std::string::npos) return "a file name cannot hold a colon";
  if (typed.compare(0, 4, "\\\\.\\") == 0 || typed.compare(0, 4, "\\\\?\\") == 0 ||
      isReservedDeviceName(typed)) {
    return "it is a device name that Windows reserves, not a file";
  }
  return "";
}

bool fullPath(const std::string& typed, std::string* full, std::string* why) {
  *why = invalidPathReason(typed);
  if (!why->empty()) return false;
  /* Longer than the module could name, so that the check's own message on
  ** the module's limit is the one a long name gets, as on POSIX. */
  char buffer[4096];
  // GetFullPathNameA returns the length without the terminator on success. When the buffer is too
  // small it returns the size it needs, terminator included, which the check below catches.
  DWORD n = GetFullPathNameA(typed.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0) {
    DWORD error = GetLastError();
    *why = error == ERROR_FILENAME_EXCED_RANGE
               ? std::string("it is longer than Windows allows")
               : format("Windows cannot make it a full path (error %lu)", static_cast<unsigned long>(error));
    return false;
  }
  if (n >= sizeof buffer) {
    *why = format("its full path is longer than %d characters", static_cast<int>(sizeof buffer) - 1);
    return false;
  }
  *full = buffer;
  return true;
}

#else

// On POSIX only the empty name is refused. Any other byte string is left for the file system to
// judge.
std::string invalidPathReason(const std::string& typed) {
  if (typed.empty()) return "an empty name is no file name";
  return "";
}

bool fullPath(const std::string& typed, std::string* full, std::string* why) {
  *why = invalidPathReason(typed);
  if (!why->empty()) return false;
  // An absolute name is kept as typed. A relative one is joined to the current folder. Neither is
  // normalized, so "." and ".." remain in the result.
  if (typed[0] == '/') {
    *full = typed;
  } else {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) {
      *why = format("the current folder cannot be read: %s", std::strerror(errno));
      return false;
    }
    *full = folder;
    // Only the root folder "/" ends in a slash, and this test keeps it from becoming "//name".
    if (full->back() != '/') *full += '/';
    *full += typed;
  }
  // PATH_MAX counts the terminator, so the full path must stay at least one character below it.
  if (full->size() >= PATH_MAX) {
    *why = format("its full path is longer than the %d characters the system allows", PATH_MAX - 1);
    return false;
  }
  return true;
}

#endif

std::string programPath() {
  char path[4096];
#ifndef _WIN32
  // readlink writes no terminator, so the string is built from the returned length n.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
#endif
  /* Outside a DLL the platform layer's own name is the program's. */
  uint32_t m = tvx::os().moduleFileName(path, sizeof path);
  // The returned count m gives the string its length.
  return std::string(path, m);
}

std::string referenceName() {
  static const char kReleasePage[] = "CONFIGURATION.html";
  std::string self = programPath();
  size_t cut = self.find_last_of(TVX_PATH_SEPARATOR);
  if (cut != std::string::npos) {
    struct stat st;
    std::string beside = self.substr(0, cut + 1) + kReleasePage;
    // The page is chosen only if CONFIGURATION.html exists as a regular file in the program's own
    // folder. A program path with no separator, "" included, always falls back to
    // docs/reference.md.
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return kReleasePage;
  }
  return "docs/reference.md";
}

}  // namespace tvxtools
