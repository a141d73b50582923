/*
** session.cpp: the run folder and the libraries of one demo run (see
** session.h).
*/
#include "emu/demo/session.h"

#include <filesystem>
#include <fstream>

#include "emu/host/files.h"

namespace fs = std::filesystem;

namespace tvxdemo {
namespace {

const char* const kTraceFileName = "epic-trace.txt";

/* The module names its files after itself: cut at the last '.'. */
std::string besideModule(const std::string& modulePath, const char* extension) {
  // A path without '.' gives npos, so substr takes the whole path and the extension is simply
  // appended; "dir/mod.dll" gives "dir/mod.log".
  return modulePath.substr(0, modulePath.find_last_of('.')) + extension;
}

/* A copy that replaces an older one in a single rename. */
bool copyInto(const fs::path& source, const fs::path& target, std::string& error) {
  std::error_code ec;
  // When the target already is the source file, nothing is copied.
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return true;
  fs::path temporary = target;
  temporary += ".copying";
  // The copy goes to a side file first and is then renamed over the target, so the target is never
  // left half written.
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temporary, target, ec);
  if (ec) error = "cannot copy " + source.string() + " to " + target.string() + ": " + ec.message();
  return !ec;
}

template <typename Fn>
bool bindSymbol(tvxhost::Library lib, const char* name, Fn& fn) {
  // Casts the symbol's address to the member's function-pointer type; the result is false when the
  // symbol is absent.
  fn = reinterpret_cast<Fn>(tvxhost::librarySymbol(lib, name));
  return fn != nullptr;
}

// All nine card functions must be found; && stops at the first missing one and leaves the later
// members unbound.
bool bindCard(tvxhost::Library lib, tvxhost::CardControl& c) {
  return bindSymbol(lib, "EmuCardReset", c.reset) &&
         bindSymbol(lib, "EmuCardSetDevicePresent", c.setDevicePresent) &&
         bindSymbol(lib, "EmuCardQueueEvent", c.queueEvent) &&
         bindSymbol(lib, "EmuCardSetSendDelay", c.setSendDelay) &&
         bindSymbol(lib, "EmuCardSetTrace", c.setTrace) && bindSymbol(lib, "EmuCardPh", c.ph) &&
         bindSymbol(lib, "EmuCardPhDigits", c.phDigits) && bindSymbol(lib, "EmuCardQps", c.qps) &&
         bindSymbol(lib, "EmuCardOpenCount", c.openCount);
}

}  // namespace

Session::~Session() {
  // The module is unloaded before the card library.
  tvxhost::unloadLibrary(module_);
  tvxhost::unloadLibrary(card_);
}

bool Session::prepare(const std::string& dir, const std::string& moduleFile,
                      const std::string& config, std::string& error) {
  std::error_code ec;
  // Errors from create_directories are not checked here; the is_directory test below decides.
  fs::create_directories(dir, ec);
  fs::path absolute = fs::absolute(dir, ec).lexically_normal();
  if (ec || !fs::is_directory(absolute)) {
    error = "cannot use the folder " + dir;
    return false;
  }
  // A trailing separator leaves an empty file name; taking the parent path drops it, so "/a/b/"
  // becomes "/a/b".
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  folder = absolute.string();
  fs::path source = moduleFile.empty()
                        ? fs::path(tvxhost::programFolder()) / tvxhost::kModuleFileName
                        : fs::path(moduleFile);
  if (!fs::is_regular_file(source, ec)) {
    error = "no module at " + source.string();
    return false;
  }
  // The module is copied into the folder under its own file name, so it finds its configuration
  // and writes its log there.
  fs::path target = absolute / source.filename();
  if (!copyInto(source, target, error)) return false;
  modulePath = target.string();
  logPath = besideModule(modulePath, ".log");
  setup.configPath = besideModule(modulePath, ".cfg");
  // The configuration file is written even when the text is empty.
  if (!tvxhost::writeRunFile(setup.configPath, config, error)) return false;
  setup.tracePath = (absolute / kTraceFileName).string();
  // An older trace is removed so that the card's trace holds only this run; a missing file is not
  // an error.
  fs::remove(setup.tracePath, ec);
  return true;
}

bool Session::load(const tvxhost::Scenario& scenario, std::string& error) {
  // The card's file name is the base name, plus "-no-" and scenario.without for
  // CardChoice::Without, plus the library suffix. It is loaded from the program's folder, not the
  // run folder.
  if (scenario.card != tvxhost::CardChoice::None) {
    cardFile = tvxhost::kCardBaseName;
    if (scenario.card == tvxhost::CardChoice::Without) cardFile += "-no-" + scenario.without;
    cardFile += tvxhost::kLibrarySuffix;
    card_ = tvxhost::loadCardLibrary((fs::path(tvxhost::programFolder()) / cardFile).string(),
                                     error);
    if (!card_) return false;
    if (!bindCard(card_, setup.card)) {
      error = cardFile + " lacks the card's control functions";
      return false;
    }
  }
  module_ = tvxhost::loadModuleLibrary(modulePath, error);
  if (!module_) return false;
  tvxhost::ModuleEntries& m = setup.module;
  // All three module entry points are required before the session counts as loaded.
  if (!bindSymbol(module_, "TarvexStart", m.start) || !bindSymbol(module_, "TarvexChainYY", m.chain) ||
      !bindSymbol(module_, "TarvexStop", m.stop)) {
    error = modulePath + " lacks TarvexStart, TarvexChainYY or TarvexStop";
    return false;
  }
  setup.joystick = tvxhost::joystickControl();
  return true;
}

}  // namespace tvxdemo
