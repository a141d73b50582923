/*
** system.h: the Windows that 32-bit code meets in the emulated machine
** (machine.h): the functions it imports from KERNEL32, msvcrt and WINMM,
** the libraries it finds at run time (the card), its files, its private
** profile and its C runtime streams.
**
** Two programs use it: the test host of the module (host.cpp, which adds
** the host module and the panel) and the runner of the 32-bit console
** tools (run.cpp, which adds the program's command line and its exit).
** What differs between them is set in SystemSetup.
*/
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emu/win32/machine.h"

namespace w32 {

/* msvcrt's printf: format with the arguments found from args on. */
std::string formatGuest(const std::string& format, uint32_t args);

struct SystemSetup {
  /* The program's name in its own messages ("tarvex-host"), what it is
  ** ("host") and what it runs ("module"). */
  std::string programName;
  std::string self;
  std::string guest;
  /* LoadLibraryA of a bare name: Windows' search (the program's folder,
  ** the system folders, the current folder) when set; otherwise a bare
  ** name is found only when already loaded, as the test hosts narrow the
  ** search. */
  bool searchDlls = false;
  /* msvcrt's text mode on the standard streams (LF written as CR LF), as
  ** a program's are; off, their bytes go out as they are. */
  bool textStreams = false;
};

/* Start the machine and the system DLLs.  Imports are then resolved with
** systemImport. */
void startSystem(const SystemSetup& setup);
uint32_t systemImport(const std::string& dll, const std::string& name);

/* The image the process runs (the module, or the program): found by
** GetModuleHandleA and GetProcAddress, named by GetModuleFileNameA. */
void setImage(const Image& image, const std::string& guestPath);
const Image& image();
/* The image's TLS callbacks, as Windows calls them on a process's
** start (DLL_PROCESS_ATTACH, 1) and end (DLL_PROCESS_DETACH, 0). */
void runTlsCallbacks(uint32_t reason);
/* What GetModuleHandleA(NULL) and GetModuleFileNameA(NULL) give. */
void setProgram(uint32_t handle, const std::string& guestPath);

/* A library the guest finds by name, its functions at guest addresses. */
void addModule(const std::string& name, uint32_t handle,
               const std::map<std::string, uint32_t>& exports);
/* The card as the guest knows it: EPICIO.DLL with the decorated names of
** what the native library has, or (offered) of what a PE file offers. */
uint32_t addCardModule(void* native, bool ownsNative, const std::vector<std::string>* offered);
/* The card a host loaded is gone (the guest may still hold a reference). */
void dropCardModule(void* native);

/* Windows paths: the native file system is drive Z:, C:\windows is the
** folder TARVEX_WIN32_WINDOWS names (none: an empty folder), other drives
** hold nothing. */
std::string guestPathOf(const std::string& native);
std::string nativePathOf(std::string guest);

/* ---- the C runtime's start and end, for a program ---------------------------- */

/* The command line as the program gets it (GetCommandLineA's text):
** __getmainargs splits it as msvcrt does. */
void setCommandLine(const std::string& text);
/* Set when the program called exit (or ExitProcess), with its status. */
bool exitCalled(uint32_t* status);
/* The functions _onexit registered, in the order exit calls them. */
std::vector<uint32_t> exitFunctions();
/* Write out what the streams hold (exit does it after the functions). */
void flushStreams();

/* A test of the convention checks: TARVEX_WIN32_PLANT names stubs (comma
** separated) that pop as the other convention would. */
void plantFromEnvironment();

}  // namespace w32
