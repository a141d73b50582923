/*
** filekit.cpp: things other than regular files at a name (see filekit.h).
*/
#include "tests/filekit.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace tvxtest {

const std::vector<Occupant>& everyOccupant() {
  static const std::vector<Occupant> all = {Occupant::Pipe,   Occupant::PipeWithPeer,
                                            Occupant::Socket, Occupant::Device,
                                            Occupant::Folder, Occupant::LinkToPipe};
  return all;
}

const char* occupantName(Occupant what) {
  switch (what) {
    case Occupant::Pipe: return "a named pipe";
    case Occupant::PipeWithPeer: return "a named pipe held open at its other end";
    case Occupant::Socket: return "a socket";
    case Occupant::Device: return "a link to a device";
    case Occupant::Folder: return "a folder";
    case Occupant::LinkToPipe: return "a link to a named pipe";
  }
  return "?";
}

// Binding creates the socket file at path, and it stays there after the descriptor is closed. A
// path too long for sun_path, counting its terminating null, is refused before any socket is made.
static bool bindSocket(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// ok_ is true only when every step for the kind succeeded. A failure midway leaves whatever was
// already created at the name.
Placed::Placed(const std::string& path, Occupant what, const std::string& text)
    : path_(path), what_(what) {
  switch (what) {
    case Occupant::Pipe:
      ok_ = mkfifo(path.c_str(), 0644) == 0;
      break;
    case Occupant::PipeWithPeer:
      /* Read and write at once: the open does not wait, and the pipe has
      ** a reader and a writer from then on. */
      ok_ = mkfifo(path.c_str(), 0644) == 0 &&
            (peer_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) >= 0 &&
            write(peer_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      break;
    case Occupant::Socket:
      ok_ = bindSocket(path);
      break;
    case Occupant::Device:
      ok_ = symlink("/dev/null", path.c_str()) == 0;
      break;
    case Occupant::Folder:
      ok_ = mkdir(path.c_str(), 0755) == 0;
      break;
    case Occupant::LinkToPipe:
      // The pipe lives at path + ".pipe", and the link stores that string exactly as given.
      ok_ = mkfifo((path + ".pipe").c_str(), 0644) == 0 &&
            symlink((path + ".pipe").c_str(), path.c_str()) == 0;
      break;
  }
}

// Only the peer descriptor is released; the names created stay on disk.
Placed::~Placed() {
  if (peer_ >= 0) close(peer_);
}

bool Placed::stillThere() const {
  struct stat st;
  // lstat does not follow links, so a link is seen as a link here. stat below follows it to check
  // the target's kind.
  if (lstat(path_.c_str(), &st) != 0) return false;
  switch (what_) {
    case Occupant::Pipe:
    case Occupant::PipeWithPeer: return S_ISFIFO(st.st_mode);
    case Occupant::Socket: return S_ISSOCK(st.st_mode);
    case Occupant::Folder: return S_ISDIR(st.st_mode);
    case Occupant::Device:
    case Occupant::LinkToPipe: break;
  }
  struct stat target;
  if (!S_ISLNK(st.st_mode) || stat(path_.c_str(), &target) != 0) return false;
  return what_ == Occupant::Device ? S_ISCHR(target.st_mode) : S_ISFIFO(target.st_mode);
}

std::string Placed::waiting() const {
  std::string text;
  if (peer_ < 0) return text;
  char chunk[4096];
  // The same descriptor is both reader and writer, so an empty pipe ends the loop with an error at
  // once instead of waiting.
  for (ssize_t n; (n = read(peer_, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  return text;
}

bool comesBack(const std::function<void()>& fn) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // If fn hangs, SIGALRM ends the child by signal, so WIFEXITED is false below.
    alarm(60);
    fn();
    // _exit skips exit handlers and stdio flushing copied from the parent.
    _exit(0);
  }
  int status = 0;
  // An interrupted wait is retried; any other error counts as not coming back.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tvxtest
