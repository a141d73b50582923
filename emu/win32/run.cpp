/*
** run.cpp: tarvex-run-win32, which runs a 32-bit Windows console program
** (a PE executable for i386, such as the shipped tarvex-check.exe and
** tarvex-card.exe) in the emulated machine of the module's test host.
**
**   tarvex-run-win32 PROGRAM.exe ARGS...
**
** The program is mapped (relocated when it has relocations), its imports
** are bound to the system DLLs of system.cpp (an import they lack stops
** the run with its name), its TLS callbacks run, then its entry point: the
** C runtime's start-up, which gets its arguments from the command line
** the runner quotes as Windows quotes one.  Its standard input, output
** and error are the runner's; the C runtime's text mode writes LF as
** CR LF, as msvcrt does.  Its exit status (exit, ExitProcess or the entry
** point's return) is the runner's.  A fault of the program or a call the
** runner does not serve ends the runner with a message and status 125.
*/
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "emu/host/loader.h"
#include "emu/win32/machine.h"
#include "emu/win32/system.h"

namespace tvxhost {

/* The card the program's LoadLibraryA("EPICIO.DLL") leads to lies beside
** the runner, as the POSIX card library. */
const char* const kCardBaseName = "EPICIO";
const char* const kLibrarySuffix = ".so";

}  // namespace tvxhost

namespace {

constexpr int kRunnerFailed = 125;

/* One argument as Windows programs quote it for a command line, so that
** msvcrt's split gives it back byte for byte: plain when it has no blank
** and no quote; otherwise in quotes, with a backslash before each quote
** and the backslashes before a quote (or the closing one) doubled. */
std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      slashes++;
      continue;
    }
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, '\\');
  return out + "\"";
}

std::string absolutePath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarvex-run-win32 PROGRAM.exe [ARGUMENTS...]\n");
    return kRunnerFailed;
  }
  w32::SystemSetup setup;
  setup.programName = "tarvex-run-win32";
  setup.self = "runner";
  setup.guest = "program";
  setup.searchDlls = true;
  setup.textStreams = true;
  w32::startSystem(setup);
  w32::setFailurePrefix("tarvex-run-win32: 32-bit program: ", kRunnerFailed);

  const std::string native = absolutePath(argv[1]);
  const std::string guest = w32::guestPathOf(native);
  w32::Image image = w32::loadImage(native, w32::systemImport, w32::ImageKind::Exe);
  w32::setImage(image, guest);
  w32::setProgram(image.base, guest);
  std::string line = quoteArgument(guest);
  for (int i = 2; i < argc; i++) line += " " + quoteArgument(argv[i]);
  w32::setCommandLine(line);

  constexpr uint32_t kProcessAttach = 1, kProcessDetach = 0;
  w32::runTlsCallbacks(kProcessAttach);
  uint32_t status = w32::callGuest("the program's entry point", image.entry,
                                   w32::Convention::Cdecl, {});
  /* exit runs what _onexit registered, the C++ destructors among them;
  ** a return from the entry point or ExitProcess runs none. */
  if (w32::exitCalled(&status)) {
    for (uint32_t fn : w32::exitFunctions()) {
      w32::callGuest("an exit function", fn, w32::Convention::Cdecl, {});
    }
  }
  w32::flushStreams();
  w32::runTlsCallbacks(kProcessDetach);
  w32::flushStreams();
  std::exit(static_cast<int>(status & 0xFF));
}
