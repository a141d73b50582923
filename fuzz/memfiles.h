/*
** memfiles.h: a folder of files kept in memory, under the platform layer's
** file-system calls.
**
** The reader opens, examines, reads and closes its file for every
** question, and a key deletion makes, writes, flushes and renames a
** temporary file; against a real file system those calls took most of a
** reader input's time.  memFilesInstall() puts a table of those calls in
** force (osInstallFileCalls) that keeps the files of one folder in memory
** and hands every other path and descriptor to the system.
**
** What the layer relies on holds as on a real file system: a descriptor
** reads the file it opened even after a rename put another file at its
** name, a rename gives the name the renamed file (another inode), and
** every change moves the file's modification and change times.  The
** folder has no listing (opendir fails: there are never stray temporary
** files to remove) and holds no links.
*/
#pragma once
#include <cstddef>
#include <string>

namespace tvxfuzz {

/* Keep the files of folder in memory from now on (a path that exists
** nowhere else, so that a call handed to the system by mistake fails).
** Starts empty; the same folder again empties it. */
void memFilesInstall(const std::string& folder);

/* Put the system's own calls back; the files are forgotten. */
void memFilesRemove();

/* Write a file of the folder whole (made when missing), as another
** program would. */
void memFilesWrite(const std::string& path, const std::string& bytes);

/* A file of the folder, whole; fuzzCheck fails when it is not there. */
std::string memFilesRead(const std::string& path);

/* Descriptors of the folder's files now open (the reader closes every
** file it opens). */
size_t memFilesOpen();

}  // namespace tvxfuzz
