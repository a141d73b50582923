/*
** memfiles.cpp: a folder of files kept in memory (see memfiles.h).
**
** A file is a node shared by its name in the folder and by every
** descriptor open on it, so that a rename or an unlink changes only what
** the name leads to.  Descriptors of the folder start at kFirstDescriptor,
** far above any the system gives out, which tells them apart.
*/
#include "fuzz/memfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "fuzz/fuzzhost.h"
#include "platform/os_posix.h"

namespace tvxfuzz {

namespace {

// Descriptors of the folder count up from here and are never reused, since NextDescriptor is never
// reset, not even by memFilesInstall. ours() tells them from the system's by this bound alone.
constexpr int kFirstDescriptor = 1 << 24;
constexpr dev_t kDevice = 0x7e57;
// A pattern for memMkostemp must end in exactly these six characters (sizeof minus the terminating
// zero); they are overwritten with the chosen name.
constexpr char kTemporarySuffix[] = "XXXXXX";

// One file's contents and metadata. The mode keeps only permission bits, and statOf adds S_IFREG.
// changed serves as both modification and change time.
struct Node {
  std::string bytes;
  ino_t inode;
  mode_t mode;
  struct timespec changed;
};

// position is used only by memWrite, because memPread always takes an explicit offset. flags keeps
// the access mode given at open, which F_SETFL cannot alter.
struct Descriptor {
  std::shared_ptr<Node> node;   /* null for the folder itself */
  int flags;
  off_t position;
};

// isFolder compares a path to this string exactly, so "/s/f/" or "/s/./f" is not the folder and
// goes to the system calls.
std::string Folder;             /* no trailing "/" */
bool Installed = false;
// Keys are whole paths such as Folder + "/name". Unlink and rename change only this map, so
// descriptors still holding the node keep reading and writing it.
std::map<std::string, std::shared_ptr<Node>> Files;   /* by whole path */
std::map<int, Descriptor> Open;
int NextDescriptor = kFirstDescriptor;
ino_t NextInode = 1;
// Each touch() advances it by one, so every change gets a distinct, increasing timestamp.
uint64_t Clock = 0;             /* moves on every change */
uint64_t Temporaries = 0;
// Taken in memFilesInstall and reported by every statOf.
uid_t Owner;                    /* the process's, taken once: each is a system call */
gid_t Group;

// Every call for a path or descriptor outside the folder is passed through to this table
// unchanged.
const tvx::PosixFileCalls& systemCalls() { return tvx::osSystemFileCalls(); }

bool isFolder(const char* path) { return Folder == path; }

/* A name of the folder: the folder, "/", a name without another "/". */
bool inFolder(const char* path) {
  // With Folder "/s/f": "/s/f/a" matches; "/s/f/" fails on the empty name; "/s/f/a/b" fails on the
  // second slash; "/s/fx" fails because path[n] is not '/'.
  size_t n = Folder.size();
  return strncmp(path, Folder.c_str(), n) == 0 && path[n] == '/' && path[n + 1] != 0 &&
         strchr(path + n + 1, '/') == nullptr;
}

// This tests only the range. Callers still look the number up with descriptorOf to report EBADF
// for a closed one.
bool ours(int fd) { return fd >= kFirstDescriptor; }

void touch(Node& node) {
  Clock++;
  // Starting at 1000000 s, Clock 5 gives 1000000 s and 5 ns, and Clock 1000000001 gives 1000001 s
  // and 1 ns.
  node.changed.tv_sec = static_cast<time_t>(1000000 + Clock / 1000000000u);
  node.changed.tv_nsec = static_cast<long>(Clock % 1000000000u);
}

std::shared_ptr<Node> newNode(mode_t mode) {
  auto node = std::make_shared<Node>();
  node->inode = NextInode++;
  node->mode = mode & 07777;
  touch(*node);
  return node;
}

int fail(int error) {
  errno = error;
  return -1;
}

// A null node stands for the folder: a 0700 directory with inode 0 and size 0. Files report their
// size and the change time from touch().
void statOf(const Node* node, struct stat* out) {
  memset(out, 0, sizeof *out);
  out->st_dev = kDevice;
  out->st_nlink = 1;
  out->st_uid = Owner;
  out->st_gid = Group;
  if (!node) {
    out->st_mode = S_IFDIR | 0700;
    out->st_ino = 0;
    return;
  }
  out->st_mode = S_IFREG | node->mode;
  out->st_ino = node->inode;
  out->st_size = static_cast<off_t>(node->bytes.size());
  out->st_mtim = node->changed;
  out->st_ctim = node->changed;
}

// A new descriptor starts at position 0, whatever the flags say.
int openDescriptor(std::shared_ptr<Node> node, int flags) {
  int fd = NextDescriptor++;
  Open[fd] = Descriptor{std::move(node), flags, 0};
  return fd;
}

Descriptor* descriptorOf(int fd) {
  auto it = Open.find(fd);
  return it == Open.end() ? nullptr : &it->second;
}

/* ---- the calls -------------------------------------------------------------- */

int memStat(const char* path, struct stat* out) {
  // The folder is checked before inFolder, because the folder's own path is not one of its names.
  if (isFolder(path)) {
    statOf(nullptr, out);
    return 0;
  }
  if (!inFolder(path)) return systemCalls().stat(path, out);
  auto it = Files.find(path);
  if (it == Files.end()) return fail(ENOENT);
  statOf(it->second.get(), out);
  return 0;
}

int memLstat(const char* path, struct stat* out) {
  if (!isFolder(path) && !inFolder(path)) return systemCalls().lstat(path, out);
  return memStat(path, out);   /* no links here */
}

// The folder opens read-only only. A missing name is created only under O_CREAT, with the mode
// given, and O_CREAT|O_EXCL on an existing name gives EEXIST. O_TRUNC empties the file only when
// the descriptor can write.
int memOpen(const char* path, int flags, mode_t mode) {
  if (isFolder(path)) {
    if ((flags & O_ACCMODE) != O_RDONLY) return fail(EISDIR);
    return openDescriptor(nullptr, flags);
  }
  if (!inFolder(path)) return systemCalls().open(path, flags, mode);
  auto it = Files.find(path);
  if (it == Files.end()) {
    if (!(flags & O_CREAT)) return fail(ENOENT);
    it = Files.emplace(path, newNode(mode)).first;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return fail(EEXIST);
  }
  if (flags & O_DIRECTORY) return fail(ENOTDIR);
  if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) {
    it->second->bytes.clear();
    touch(*it->second);
  }
  return openDescriptor(it->second, flags);
}

int memFcntl(int fd, int command, int argument) {
  if (!ours(fd)) return systemCalls().fcntl(fd, command, argument);
  Descriptor* d = descriptorOf(fd);
  if (!d) return fail(EBADF);
  switch (command) {
    case F_GETFL: return d->flags;
    // The access mode bits of the descriptor are kept, and only the remaining flags are replaced.
    case F_SETFL: d->flags = (d->flags & O_ACCMODE) | (argument & ~O_ACCMODE); return 0;
    default: return fail(EINVAL);
  }
}

int memFstat(int fd, struct stat* out) {
  if (!ours(fd)) return systemCalls().fstat(fd, out);
  Descriptor* d = descriptorOf(fd);
  if (!d) return fail(EBADF);
  statOf(d->node.get(), out);
  return 0;
}

// A read at or past the end returns 0. Otherwise it is short at the end: a 10-byte file read at
// offset 8 for 5 bytes yields 2.
ssize_t memPread(int fd, void* out, size_t size, off_t offset) {
  if (!ours(fd)) return systemCalls().pread(fd, out, size, offset);
  Descriptor* d = descriptorOf(fd);
  if (!d) return fail(EBADF);
  if (!d->node) return fail(EISDIR);
  if ((d->flags & O_ACCMODE) == O_WRONLY) return fail(EBADF);
  if (offset < 0) return fail(EINVAL);
  const std::string& bytes = d->node->bytes;
  if (static_cast<size_t>(offset) >= bytes.size()) return 0;
  size_t n = bytes.size() - static_cast<size_t>(offset);
  if (n > size) n = size;
  memcpy(out, bytes.data() + offset, n);
  return static_cast<ssize_t>(n);
}

// The write goes at the descriptor's position, and a gap is filled with zero bytes: with a 4-byte
// file and position 6, writing 2 bytes gives 8 bytes, with bytes 4 and 5 zero.
ssize_t memWrite(int fd, const void* data, size_t size) {
  if (!ours(fd)) return systemCalls().write(fd, data, size);
  Descriptor* d = descriptorOf(fd);
  if (!d) return fail(EBADF);
  if (!d->node || (d->flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
  std::string& bytes = d->node->bytes;
  size_t at = static_cast<size_t>(d->position);
  if (bytes.size() < at + size) bytes.resize(at + size);
  memcpy(&bytes[at], data, size);
  d->position += static_cast<off_t>(size);
  touch(*d->node);
  return static_cast<ssize_t>(size);
}

int memFsync(int fd) {
  if (!ours(fd)) return systemCalls().fsync(fd);
  return descriptorOf(fd) ? 0 : fail(EBADF);
}

// Closing drops only the descriptor's share of the node. The node lives on while its name or
// another descriptor still holds it.
int memClose(int fd) {
  if (!ours(fd)) return systemCalls().close(fd);
  return Open.erase(fd) ? 0 : fail(EBADF);
}

// The folder's descriptor has no node, so chmod on it gives EBADF.
int memFchmod(int fd, mode_t mode) {
  if (!ours(fd)) return systemCalls().fchmod(fd, mode);
  Descriptor* d = descriptorOf(fd);
  if (!d || !d->node) return fail(EBADF);
  d->node->mode = mode & 07777;
  touch(*d->node);
  return 0;
}

int memFchown(int fd, uid_t owner, gid_t group) {
  if (!ours(fd)) return systemCalls().fchown(fd, owner, group);
  return descriptorOf(fd) ? 0 : fail(EBADF);
}

// A name that exists gives EINVAL because nothing here is a link. A missing one keeps memStat's
// ENOENT.
ssize_t memReadlink(const char* path, char* out, size_t size) {
  if (!isFolder(path) && !inFolder(path)) return systemCalls().readlink(path, out, size);
  struct stat st;
  if (memStat(path, &st) != 0) return -1;
  return fail(EINVAL);   /* not a link */
}

// The probe swaps the suffix for a sample name to decide whether the pattern lies in the folder.
// Names are then drawn from a counter in base 62, least significant digit first: 0 gives "aaaaaa",
// 1 "baaaaa", 62 "abaaaa". Taken names are skipped.
int memMkostemp(char* pattern, int flags) {
  size_t n = strlen(pattern), x = sizeof kTemporarySuffix - 1;
  if (n < x || strcmp(pattern + n - x, kTemporarySuffix) != 0) return fail(EINVAL);
  std::string probe(pattern, n - x);
  probe += "aaaaaa";
  if (!inFolder(probe.c_str())) return systemCalls().mkostemp(pattern, flags);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (;;) {
    uint64_t v = Temporaries++;
    for (size_t i = 0; i < x; i++) {
      pattern[n - x + i] = kLetters[v % (sizeof kLetters - 1)];
      v /= sizeof kLetters - 1;
    }
    if (Files.find(pattern) == Files.end()) break;
  }
  return memOpen(pattern, O_RDWR | O_CREAT | O_EXCL | flags, 0600);
}

// A rename between the folder and any other place, or of the folder itself, gives EXDEV. An
// existing target is replaced, and the moved node keeps its inode.
int memRename(const char* from, const char* to) {
  bool a = inFolder(from), b = inFolder(to);
  if (!a && !b && !isFolder(from) && !isFolder(to)) return systemCalls().rename(from, to);
  if (!a || !b) return fail(EXDEV);
  auto it = Files.find(from);
  if (it == Files.end()) return fail(ENOENT);
  std::shared_ptr<Node> node = it->second;
  Files.erase(it);
  Files[to] = node;
  touch(*node);   /* a rename changes the file's change time */
  return 0;
}

int memUnlink(const char* path) {
  if (!isFolder(path) && !inFolder(path)) return systemCalls().unlink(path);
  return Files.erase(path) ? 0 : fail(ENOENT);
}

// Opening the folder as a directory is refused, so the passed-through dirfd, readdir and closedir
// only ever see the system's directories.
DIR* memOpendir(const char* path) {
  if (isFolder(path) || inFolder(path)) {
    errno = EACCES;
    return nullptr;
  }
  return systemCalls().opendir(path);
}

// Lookups relative to the folder's descriptor are refused with EBADF rather than passed to the
// system with a number it never gave out.
int memFstatat(int folder, const char* name, struct stat* out, int flags) {
  if (ours(folder)) return fail(EBADF);
  return systemCalls().fstatat(folder, name, out, flags);
}

int memUnlinkat(int folder, const char* name, int flags) {
  if (ours(folder)) return fail(EBADF);
  return systemCalls().unlinkat(folder, name, flags);
}

/* One process uses the folder: a lock is always had. */
int memFlock(int fd, int operation) {
  if (!ours(fd)) return systemCalls().flock(fd, operation);
  return descriptorOf(fd) ? 0 : fail(EBADF);
}

// A negative length gives EBADF. A longer length pads the file with zero bytes.
int memFtruncate(int fd, off_t length) {
  if (!ours(fd)) return systemCalls().ftruncate(fd, length);
  Descriptor* d = descriptorOf(fd);
  if (!d || !d->node || length < 0) return fail(EBADF);
  d->node->bytes.resize(static_cast<size_t>(length));
  touch(*d->node);
  return 0;
}

/* Its files are the owner's: writable while the owner's write bit is set. */
int memFaccessat(int folder, const char* path, int mode, int flags) {
  // Only AT_FDCWD lookups are answered here. W_OK follows the owner's write bit, and any other
  // mode succeeds once the name exists.
  if (folder != AT_FDCWD || (!isFolder(path) && !inFolder(path))) {
    return systemCalls().faccessat(folder, path, mode, flags);
  }
  struct stat st;
  if (memStat(path, &st) != 0) return -1;
  return (mode & W_OK) && !(st.st_mode & S_IWUSR) ? fail(EACCES) : 0;
}

/* Its files carry no extended attributes. */
ssize_t memFlistxattr(int fd, char* names, size_t size) {
  // A length of 0 is an empty list of names.
  if (!ours(fd)) return systemCalls().flistxattr(fd, names, size);
  return descriptorOf(fd) ? 0 : fail(EBADF);
}

ssize_t memFgetxattr(int fd, const char* name, void* value, size_t size) {
  if (!ours(fd)) return systemCalls().fgetxattr(fd, name, value, size);
  return fail(ENODATA);
}

int memFsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (!ours(fd)) return systemCalls().fsetxattr(fd, name, value, size, flags);
  return fail(ENOTSUP);
}

// memFilesInstall hands this table to the platform, so every file call the module makes passes
// through the functions above.
const tvx::PosixFileCalls MemFileCalls = {
    .stat = memStat,
    .lstat = memLstat,
    .open = memOpen,
    .fcntl = memFcntl,
    .fstat = memFstat,
    .pread = memPread,
    .write = memWrite,
    .fsync = memFsync,
    .close = memClose,
    .fchmod = memFchmod,
    .fchown = memFchown,
    .readlink = memReadlink,
    .mkostemp = memMkostemp,
    .rename = memRename,
    .unlink = memUnlink,
    .opendir = memOpendir,
    .dirfd = dirfd,         /* only the system's folders are ever open */
    .readdir = readdir,
    .closedir = closedir,
    .fstatat = memFstatat,
    .unlinkat = memUnlinkat,
    .flock = memFlock,
    .ftruncate = memFtruncate,
    .faccessat = memFaccessat,
    .flistxattr = memFlistxattr,
    .fgetxattr = memFgetxattr,
    .fsetxattr = memFsetxattr,
};

}  // namespace

// Files and open descriptors are cleared, but descriptor numbers, inodes, the clock and the
// temporary-name counter keep counting across installs.
void memFilesInstall(const std::string& folder) {
  fuzzCheck(!folder.empty() && folder.back() != '/', "a memory folder is named without a slash");
  Folder = folder;
  Owner = getuid();
  Group = getgid();
  Files.clear();
  Open.clear();
  tvx::osInstallFileCalls(&MemFileCalls);
  Installed = true;
}

void memFilesRemove() {
  if (!Installed) return;
  tvx::osInstallFileCalls(nullptr);
  Files.clear();
  Open.clear();
  Installed = false;
}

// An existing node is rewritten in place, keeping its inode, so descriptors already open on it see
// the new bytes. A new file gets mode 0600.
void memFilesWrite(const std::string& path, const std::string& bytes) {
  fuzzCheck(Installed && inFolder(path.c_str()), "a file written is one of the memory folder");
  std::shared_ptr<Node>& node = Files[path];
  if (!node) node = newNode(0600);
  node->bytes = bytes;
  touch(*node);
}

// fuzzCheck aborts before the iterator is used when the name is missing or the folder is not
// installed.
std::string memFilesRead(const std::string& path) {
  auto it = Files.find(path);
  fuzzCheck(Installed && it != Files.end(), "a file read is one of the memory folder");
  return it->second->bytes;
}

// The descriptors not yet closed, the folder's own included.
size_t memFilesOpen() { return Open.size(); }

}  // namespace tvxfuzz
