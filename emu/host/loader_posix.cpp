/*
** loader_posix.cpp: loader.h on POSIX systems, over dlopen (the program's
** folder and the joysticks: program_posix.cpp).
*/
#include <dlfcn.h>

#include "emu/host/loader.h"

namespace tvxhost {

const char* const kModuleFileName = "TARVEX5.so";
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".so";

namespace {
// Returns null on failure and sets error to the path plus dlerror's reason when there is one; on
// success error is left as it was.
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
  // RTLD_LOCAL keeps the module's symbols out of the global scope, unlike the card's.
  return load(path, RTLD_NOW | RTLD_LOCAL, error);
}

// A null library, such as a failed load, yields a null symbol instead of reaching dlsym.
void* librarySymbol(Library lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }

void unloadLibrary(Library lib) {
  if (lib) dlclose(lib);
}

}  // namespace tvxhost
