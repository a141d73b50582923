/*
** files.h: whole-file reads and writes for the emulated host's programs
** (tarvex-host, tarvex-demo): scenarios, configurations and reports.
*/
#pragma once
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tvxhost {

/* A folder or a pipe given for a file would read as nothing, or never
** end: only a regular file is read. */
inline bool readFile(const std::string& path, std::string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

inline bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

/* A file of the run folder that the program writes anew (the module's
** configuration): only a regular file is replaced, or made where nothing
** is.  A link there would have the program write through it into a file
** of the user's, a pipe would hold it until a reader came, and a folder
** cannot be one: each is refused with why, and left as it is.  The write
** never waits. */
inline bool writeRunFile(const std::string& path, const std::string& text, std::string& error) {
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
  const char* refusal = nullptr;
  if (std::filesystem::is_symlink(st)) {
    refusal = "it is a link";
  } else if (std::filesystem::is_directory(st)) {
    refusal = "it is a folder";
  } else if (std::filesystem::is_fifo(st)) {
    refusal = "it is a pipe";
  } else if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    refusal = "it is not a regular file";
  }
  if (refusal) {
    error = "cannot write " + path + ": " + refusal;
    return false;
  }
#ifdef _WIN32
  if (!writeFile(path, text)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
#else
  /* The name may change between the look above and the open: the open
  ** follows no link and does not wait, and what it opened is looked at. */
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat opened;
  bool ok = fd >= 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ftruncate(fd, 0) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) error = "cannot write " + path + (fd >= 0 ? "" : std::string(": ") + strerror(errno));
  return ok;
#endif
}

}  // namespace tvxhost
