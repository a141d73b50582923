/*
** os.cpp: which table of OS methods is in force.
**
** The module calls the OS only through os().  Normally that is the
** platform's own table (os_posix.cpp or os_win32.cpp); a test may install a
** table of its own for a while, to drive the clock or to make a call fail.
*/
#include "platform/os.h"

namespace tvx {

/* Set only by osInstall(); null means the platform's own table. */
static const OsMethods* InstalledMethods = nullptr;

const OsMethods& os() {
  return InstalledMethods ? *InstalledMethods : osPlatform();
}

void osInstall(const OsMethods* methods) { InstalledMethods = methods; }

}  // namespace tvx
