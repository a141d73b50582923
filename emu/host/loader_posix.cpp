/*
** loader_posix.cpp: loader.h on POSIX systems, over dlopen.
*/
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "emu/host/loader.h"
#include "emu/host/winmm.h"

namespace tvxhost {

const char* const kModuleFileName = "TARVEX5.so";
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".so";

std::string programFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "" : p.substr(0, slash);
}

namespace {
Library load(const std::string& path, int flags, std::string& error) {
  Library lib = dlopen(path.c_str(), flags);
  if (!lib) {
    const char* why = dlerror();
    error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
  }
  return lib;
}
}  // namespace

Library loadCardLibrary(const std::string& path, std::string& error) {
  return load(path, RTLD_NOW | RTLD_GLOBAL, error);
}

Library loadModuleLibrary(const std::string& path, std::string& error) {
  return load(path, RTLD_NOW | RTLD_LOCAL, error);
}

void* librarySymbol(Library lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }

void unloadLibrary(Library lib) {
  if (lib) dlclose(lib);
}

/* WINMM.so is linked into the host program, so the module finds it. */
JoystickControl joystickControl() {
  JoystickControl c;
  c.reset = WinmmReset;
  c.setField = WinmmSetField;
  c.setResult = WinmmSetResult;
  c.callCount = WinmmCallCount;
  return c;
}

}  // namespace tvxhost
