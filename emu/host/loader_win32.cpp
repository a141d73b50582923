/*
** loader_win32.cpp: loader.h on Windows, over LoadLibraryA.
**
** The Windows host program is the POSIX one built for Windows: KOVREL4.DLL
** is linked, so it is in the process before the module; the emulated card
** EPICIO.DLL is loaded by its full path, so the module's own
** LoadLibraryA("EPICIO.DLL") finds that copy by its base name; the module
** is loaded by its full path and its entry points are found with
** GetProcAddress.
**
** Two things differ from POSIX and are settled here:
**
**   - The DLL search.  Windows searches the program's folder, the current
**     folder and PATH for a bare name; the program's folder holds the
**     card, so a module would find it there even when a scenario loads no
**     card.  The POSIX dynamic loader searches none of these, so the host
**     narrows the search to the system folder before it loads anything:
**     a card the host did not load is found only through the module's own
**     fallback to its configuration folder, on both systems.
**
**   - Card variants.  Windows knows a loaded DLL by its file name, so a
**     variant that lacks one export must be a file named EPICIO.DLL to be
**     found by that name.  A variant is built as EPICIO-no-<Name>\EPICIO.DLL
**     beside the program, and the file name the host asks for,
**     EPICIO-no-<Name>.DLL, is taken as that folder.
**
** Joysticks are the system's: the module reads them through WINMM.DLL,
** which the host cannot set.  Scenario axis and joyerror lines therefore
** do nothing here; the first one met says so on stderr.
*/
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "emu/host/loader.h"

namespace tvxhost {

const char* const kModuleFileName = "TARVEX5.DLL";
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".DLL";

namespace {

size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

/* "cannot load <path>: <the system's reason> (error <n>)". */
std::string loadError(const std::string& path, DWORD code) {
  char reason[256] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, reason, sizeof reason, nullptr);
  while (n > 0 && (reason[n - 1] == '\r' || reason[n - 1] == '\n' || reason[n - 1] == ' ' ||
                   reason[n - 1] == '.')) {
    reason[--n] = 0;
  }
  std::string message = "cannot load " + path + ": ";
  if (n > 0) message += std::string(reason) + " ";
  return message + "(error " + std::to_string(static_cast<unsigned long>(code)) + ")";
}

/* Bare names are looked for in the system folder only, as a POSIX
** dynamic loader leaves the program's folder and the current folder out
** (see the head of this file).  Done once, before the first load. */
void searchSystemFolderOnly() {
  static bool done = false;
  if (done) return;
  done = true;
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

/* The file a card path stands for: EPICIO.DLL itself, or for a variant
** <folder>\EPICIO-no-X.DLL the file <folder>\EPICIO-no-X\EPICIO.DLL. */
std::string cardFileFor(const std::string& path) {
  size_t slash = lastSeparator(path);
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(folder.size());
  std::string plain = std::string(kCardBaseName) + kLibrarySuffix;
  if (_stricmp(name.c_str(), plain.c_str()) == 0) return path;
  size_t dot = name.find_last_of('.');
  return folder + name.substr(0, dot) + "\\" + plain;
}

Library load(const std::string& path, std::string& error) {
  searchSystemFolderOnly();
  HMODULE lib = LoadLibraryA(path.c_str());
  if (!lib) error = loadError(path, GetLastError());
  return reinterpret_cast<Library>(lib);
}

void noteSystemJoysticks() {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr,
               "tarvex-host: axis and joyerror lines do nothing on Windows: the module "
               "reads the system's joysticks\n");
}

void ignoreField(uint32_t, uint32_t, uint32_t) { noteSystemJoysticks(); }
void ignoreResult(uint32_t, uint32_t) { noteSystemJoysticks(); }

}  // namespace

/* GetModuleFileNameA fills the whole buffer when it has to cut the name:
** a name that fills it is no name. */
std::string programFolder() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "";
  std::string p(path, n);
  size_t slash = lastSeparator(p);
  if (slash == std::string::npos) return "";
  /* A program in a drive's root keeps its separator ("C:\"). */
  return slash > 0 && p[slash - 1] == ':' ? p.substr(0, slash + 1) : p.substr(0, slash);
}

Library loadCardLibrary(const std::string& path, std::string& error) {
  return load(cardFileFor(path), error);
}

Library loadModuleLibrary(const std::string& path, std::string& error) {
  return load(path, error);
}

void* librarySymbol(Library lib, const char* name) {
  if (!lib) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void unloadLibrary(Library lib) {
  if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}

/* The runner refuses axis and joyerror lines when it cannot set a
** joystick; here they are accepted and do nothing, so that a scenario
** written for POSIX (the built-in demo among them) runs unchanged.  No
** reset and no call count: the system's library keeps its own. */
JoystickControl joystickControl() {
  JoystickControl c;
  c.setField = ignoreField;
  c.setResult = ignoreResult;
  return c;
}

}  // namespace tvxhost
