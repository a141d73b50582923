/*
** paths.h: a file name as the user typed it, made full before any use.
**
** On Windows the private-profile functions look a name without a folder up
** in the Windows folder, not in the current one; "TARVEX5.cfg" typed in the
** configuration's own folder would check whatever file of that name lies
** there, or none.  So every name a tool reads is made full against the
** current folder first, and what cannot be made into the full path of a
** file (a device name Windows reserves, a name too long for the module's
** buffers, characters no file name holds) is refused with a message.
*/
#pragma once
#include <string>

namespace tvxtools {

/* The full path of typed into *full; false with the reason in *why. */
bool fullPath(const std::string& typed, std::string* full, std::string* why);

/* The reason, if any, that a name cannot name a file on this platform. */
std::string invalidPathReason(const std::string& typed);

/* The running program's own file, whatever name it was started by (a name
** found through PATH says nothing of the folder); "" when unknown. */
std::string programPath();

/* Where a tool's text sends the reader for the full configuration
** reference: the release has CONFIGURATION.html beside the tools, the
** repository its pages in docs/. */
std::string referenceName();

}  // namespace tvxtools
