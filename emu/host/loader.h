/*
** loader.h: the few operating-system services the host program needs:
** where the program lies, and loading libraries by path.
**
** Everything else the host does is plain C++ (scenario.h, report.h), so a
** host for another system needs only its own version of this file's
** functions.
*/
#pragma once
#include <string>

#include "emu/host/scenario.h"

namespace tvxhost {

/* File names of this platform's module and card libraries.  A card variant
** that lacks one export X is named <card base>-no-X<suffix>. */
extern const char* const kModuleFileName;
extern const char* const kCardBaseName;
extern const char* const kLibrarySuffix;

/* The folder holding the running program ("" when it cannot be found). */
std::string programFolder();

using Library = void*;

/* Load the card so that the module's own load of it by name finds this
** copy: all symbols bound now, visible to libraries loaded later. */
Library loadCardLibrary(const std::string& path, std::string& error);
/* Load the module as a host does: by its full path, symbols bound now. */
Library loadModuleLibrary(const std::string& path, std::string& error);
void* librarySymbol(Library lib, const char* name);
void unloadLibrary(Library lib);

/* The joystick library the host controls; empty where the module reads the
** system's joysticks. */
JoystickControl joystickControl();

}  // namespace tvxhost
