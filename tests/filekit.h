/*
** filekit.h: what a user or another program may leave at the name of the
** module's configuration or log instead of a regular file, and a watchdog
** for calls that must come back whatever lies there.
**
** A pipe with no one at the other end makes an ordinary open() wait for
** ever, so every test that puts one in the module's way runs the module in
** a child process first (comesBack): a child that hangs is ended by an
** alarm, and the test fails instead of stalling.
*/
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tvxtest {

enum class Occupant {
  Pipe,           /* a named pipe no one has open */
  PipeWithPeer,   /* a named pipe whose other end is held open, with text waiting in it */
  Socket,         /* a bound local socket */
  Device,         /* a link to /dev/null */
  Folder,
  LinkToPipe,     /* a link to a named pipe beside it */
};

const std::vector<Occupant>& everyOccupant();
const char* occupantName(Occupant what);

/* Puts the occupant at path for as long as it lives.  The text of a pipe
** with a peer is what waits in it to be read: a valid configuration, say,
** to show that its kind and not the lack of a writer keeps it out. */
class Placed {
 public:
  Placed(const std::string& path, Occupant what, const std::string& text = "");
  ~Placed();
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

  bool ok() const { return ok_; }
  /* Whether path still holds the occupant placed, of the same kind. */
  bool stillThere() const;
  /* What the pipe holds now, read without waiting ("" for other kinds). */
  std::string waiting() const;

 private:
  std::string path_;
  Occupant what_;
  int peer_ = -1;
  bool ok_ = false;
};

/* Runs fn in a child process that an alarm ends after a minute.  True when
** the child came back from fn and ended normally. */
bool comesBack(const std::function<void()>& fn);

}  // namespace tvxtest
