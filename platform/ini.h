/*
** ini.h: the private-profile reader of the POSIX platform layer.
**
** These four functions give the answers the Windows private-profile
** functions give for the same file (see ini_posix.cpp for the rules), so
** that one configuration file means the same on both systems.  A missing or
** unreadable file reads as a file without sections, and so does anything
** at the path that is not a regular file (a folder, a pipe, a device),
** which is never waited on, and a file larger than kConfigSizeLimit.  Sizes are buffer sizes in bytes; every result
** is NUL-terminated within them.
*/
#pragma once
#include <cstdint>

#include "platform/os.h"

namespace tvx {

/* The value of key in section, quotes of a quoted value removed, cut to
** size - 1 characters.  A key without a value reads as missing: 0 and "". */
uint32_t iniGetString(const char* section, const char* key, char* out,
                      uint32_t size, const char* path);

/* The lines of section as "key=value\0...\0\0".  When they do not fit, the
** first size - 2 bytes of them, two NULs, and size - 2 is returned. */
uint32_t iniGetSection(const char* section, char* out, uint32_t size,
                       const char* path);

/* The section names in file order, NUL-separated, ending in two NULs.  A
** name that does not fit whole, with a byte to spare, is not listed, nor
** any after it; the rest of out is then NULs and the result is size - 2
** (a list that is whole always ends before that). */
uint32_t iniGetSectionNames(char* out, uint32_t size, const char* path);

/* Remove the line of key from section.  The file is rewritten only when the
** key is there, through a temporary file beside it renamed over it, with
** every other byte unchanged and the old file's permissions, owner (where
** allowed) and extended attributes.  A read-only file, one locked by
** another rewrite, or one whose attributes do not fit the fixed buffers is
** left as it is.  A path that is a symbolic link (or a chain
** of them) is followed, and the file at its end is rewritten in its own
** folder; the links stay.  Returns 1 when the key was removed. */
int iniDeleteKey(const char* section, const char* key, const char* path);

/* The keys of a section in one pass, for the OS method profileReadSection
** (see os.h): every wanted key with iniGetString's answer, and the wanted
** keys of later sections of the name as present.  Returns 1, or 0 when the
** caller must ask key by key (a section name with blanks around it, or
** names longer than 255 bytes wanted). */
int iniReadSection(const char* section, const ProfileKeys* keys, const char* path);

/* Several keys of a section removed in one rewrite (at most 64 keys): the
** file becomes what one iniDeleteKey per key, in their order, makes of it.
** deleted[i] becomes 1 for each key removed; returns their number.
** result (when given) says why a rewrite was not made. */
int iniDeleteKeys(const char* section, const char* const* keys, int count, uint8_t* deleted,
                  const char* path, OsRewriteResult* result = nullptr);

/* Forget the remembered section position (load-time state). */
void iniResetState();

}  // namespace tvx
