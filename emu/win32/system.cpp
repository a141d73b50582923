/*
** system.cpp: the Windows around 32-bit code in the emulated machine (see
** system.h): KERNEL32, msvcrt and WINMM as far as the module and the
** tools import them, the libraries found at run time, files, the private
** profile and the C runtime's streams.
**
** What the guest reaches is served by native code: files are the host's
** files (drive Z: is the native root, as Wine shows it); the private
** profile is read with the platform layer's POSIX reader, which answers
** as Windows does; the card is the POSIX card library behind stubs with
** the decorated __stdcall names; joysticks are the POSIX host's WINMM.
*/
#include <dirent.h>
#include <signal.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emu/host/loader.h"
#include "emu/win32/machine.h"
#include "emu/win32/system.h"
#include "platform/ini.h"

/* What WINMM.so exports (winmm.cpp), reached by the native side of the
** joystick stub. */
extern "C" uint32_t joyGetPosEx(uint32_t joystick, void* info);
extern char** environ;

namespace w32 {
namespace {

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorBadFormat = 193;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;

constexpr uint32_t kSystemHandleBase = 0x00710000;
constexpr uint32_t kCardHandleBase = 0x00780000;
constexpr uint32_t kJoyInfoSize = 52;

/* The card's vendor names: decorated (32-bit Windows) = plain (POSIX),
** from the card's 32-bit module-definition file. */
struct CardName {
  std::string decorated;
  std::string plain;
  uint32_t args;
};

std::vector<CardName> cardNames() {
  std::vector<CardName> out;
  std::string list = TVX_CARD_EXPORTS; /* "__OpenDevice@4=OpenDevice,..." */
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    size_t eq = item.find('='), sign = item.find('@');
    out.push_back({item.substr(0, eq), item.substr(eq + 1),
                   static_cast<uint32_t>(std::stoul(item.substr(sign + 1, eq - sign - 1))) / 4});
    at = end + 1;
  }
  return out;
}

struct GuestModule {
  std::string name; /* as Windows knows it: upper-case file name */
  uint32_t handle = 0;
  bool card = false;
  void* native = nullptr;     /* the card's library */
  bool ownsNative = false;    /* loaded by the guest itself: closed with it */
  int refs = 0;
  std::map<std::string, uint32_t> exports; /* name -> guest address */
};

/* A C runtime file descriptor: the native one behind it, and msvcrt's
** text mode (LF written as CR LF). */
struct Descriptor {
  int native = -1;
  bool text = false;
};

/* An event (count 0 or 1) or a semaphore. */
struct Waitable {
  uint32_t count = 0;
  bool manual = false;
  bool semaphore = false;
};

struct Process {
  SystemSetup setup;
  Image image;
  std::string moduleGuestPath;
  uint32_t programHandle = 0x00400000;
  std::string programGuestPath;
  std::map<std::string, std::map<std::string, uint32_t>> system; /* DLL -> name -> address */
  std::map<uint32_t, GuestModule> modules;                         /* by handle */
  uint32_t nextCard = kCardHandleBase;
  std::map<uint32_t, int> files; /* handle -> descriptor */
  std::map<uint32_t, Waitable> waitables;
  uint32_t nextFile = 0x100;
  uint32_t errorMode = 0;
  uint32_t errnoAt = 0, iobAt = 0, lconvAt = 0, localeAt = 0;
  /* The C runtime's descriptors and streams (FILE address -> descriptor). */
  std::map<int32_t, Descriptor> descriptors;
  std::map<uint32_t, int32_t> streams;
  /* The program's start and end. */
  std::string commandLine;
  uint32_t commandLineAt = 0, fmodeAt = 0, commodeAt = 0, initenvAt = 0;
  std::vector<uint32_t> onexit;
  bool exited = false;
  uint32_t exitStatus = 0;
  std::map<uint32_t, uint32_t> tls; /* TlsAlloc's slots: index -> value */
  uint32_t nextTls = 1;             /* 0 is the image's own */
  uint32_t exceptionFilter = 0;
  uint32_t ctrlTrampoline = 0; /* guest code calling the Ctrl-C handler */
};

Process P;

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

/* Windows names a module by its file name, ".DLL" when it has none. */
std::string moduleNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  std::string name = upper(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.find('.') == std::string::npos) name += ".DLL";
  return name;
}
uint32_t windowsError(int error) {
  return error == ENOENT || error == ENOTDIR ? kErrorFileNotFound : kErrorAccessDenied;
}


/* ---- the card ------------------------------------------------------------------ */

uint32_t cardStub(const CardName& n, void* native) {
  void* fn = dlsym(native, n.plain.c_str());
  if (!fn) return 0;
  std::string label = n.decorated;
  if (n.plain == "GetEvent") {
    auto call = reinterpret_cast<int32_t (*)(int32_t, uint8_t*)>(fn);
    return addStub(label, Convention::Stdcall, n.args, [call] {
      uint32_t at = arg(1);
      uint8_t event[8] = {};
      if (at) readGuest(at, event, 8);
      int32_t r = call(static_cast<int32_t>(arg(0)), at ? event : nullptr);
      if (at) writeGuest(at, event, 8);
      return static_cast<uint32_t>(r);
    });
  }
  return addStub(label, Convention::Stdcall, n.args, [fn, n] {
    int32_t a[6] = {};
    for (uint32_t i = 0; i < n.args && i < 6; i++) a[i] = static_cast<int32_t>(arg(i));
    switch (n.args) {
      case 1: return static_cast<uint32_t>(reinterpret_cast<int32_t (*)(int32_t)>(fn)(a[0]));
      case 2:
        return static_cast<uint32_t>(reinterpret_cast<int32_t (*)(int32_t, int32_t)>(fn)(a[0], a[1]));
      case 6:
        return static_cast<uint32_t>(
            reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(fn)(
                a[0], a[1], a[2], a[3], a[4], a[5]));
    }
    fail("the card function " + n.plain + " takes " + std::to_string(n.args) + " arguments");
  });
}

}  // namespace

uint32_t addCardModule(void* native, bool ownsNative, const std::vector<std::string>* offered) {
  GuestModule m;
  m.name = std::string(tvxhost::kCardBaseName) + ".DLL";
  m.handle = P.nextCard;
  P.nextCard += 0x10000;
  m.card = true;
  m.native = native;
  m.ownsNative = ownsNative;
  m.refs = 1;
  for (const CardName& n : cardNames()) {
    if (offered && std::find(offered->begin(), offered->end(), n.decorated) == offered->end()) {
      continue;
    }
    if (uint32_t at = cardStub(n, native)) m.exports[n.decorated] = at;
  }
  P.modules[m.handle] = m;
  return m.handle;
}

void dropCardModule(void* native) {
  for (auto it = P.modules.begin(); it != P.modules.end(); ++it) {
    if (it->second.native == native && !it->second.ownsNative) {
      P.modules.erase(it);
      return;
    }
  }
}

/* Drive Z: is the native root, as Wine shows it. */
std::string guestPathOf(const std::string& native) {
  std::string p = "Z:" + native;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

namespace {

std::string fullGuestPath(std::string path);

/* C:\windows, the one folder of drive C:, is TARVEX_WIN32_WINDOWS. */
std::string windowsFolder() {
  const char* folder = std::getenv("TARVEX_WIN32_WINDOWS");
  return folder && folder[0] ? folder : "";
}

/* A path on a drive other than Z: names nothing, unless under C:\windows. */
std::string nativeOnDrive(const std::string& guest) {
  std::string rest = guest.substr(2);
  std::string folder = windowsFolder();
  if ((guest[0] == 'C' || guest[0] == 'c') && !folder.empty() && rest.size() >= 8 &&
      (rest[0] == '\\' || rest[0] == '/') && upper(rest.substr(1, 7)) == "WINDOWS" &&
      (rest.size() == 8 || rest[8] == '\\' || rest[8] == '/')) {
    return folder + rest.substr(8);
  }
  return "/nonexistent-drive-" + guest.substr(0, 1) + "/" + rest;
}

}  // namespace

/* Windows makes every path full before a file system sees it, so "."
** and ".." go by the name (a folder "a" need not exist for "a\..\x"). */
std::string nativePathOf(std::string guest) {
  if (guest.empty()) return guest;
  std::string full = fullGuestPath(guest);
  if (full.compare(0, 2, "\\\\") == 0) return "/nonexistent-network-path" + full;
  std::string native = full[0] == 'Z' ? full.substr(2) : nativeOnDrive(full);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

namespace {

/* The private-profile functions take a name without a folder as a file of
** the Windows folder, not of the current one. */
std::string profilePath(const std::string& guest) {
  if (guest.find_first_of("\\/") == std::string::npos && guest.find(':') == std::string::npos) {
    return nativePathOf("C:\\windows\\" + guest);
  }
  return nativePathOf(guest);
}

/* The current folder as Windows shows it: a path on drive Z:. */
std::string currentFolder() {
  std::vector<char> path(PATH_MAX + 1);
  if (!getcwd(path.data(), path.size())) fail("the current folder cannot be read");
  return guestPathOf(path.data());
}

/* A path made full as GetFullPathNameA makes it: from the current folder
** (or the current drive's root), separators made backslashes, "." and ".."
** taken out; a last separator kept.  A network path is left as it is. */
std::string fullGuestPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.compare(0, 2, "\\\\") == 0) return path;
  const std::string current = currentFolder();
  std::string drive = current.substr(0, 2), rest;
  if (path.size() >= 2 && path[1] == ':') {
    drive = upper(path.substr(0, 2));
    rest = path.substr(2);
    if (rest.empty() || rest[0] != '\\') rest = (drive == current.substr(0, 2) ? current.substr(2) : "") + "\\" + rest;
  } else if (!path.empty() && path[0] == '\\') {
    rest = path;
  } else {
    rest = current.substr(2) + "\\" + path;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('\\', at);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string full = drive + "\\";
  for (size_t i = 0; i < parts.size(); i++) full += (i ? "\\" : "") + parts[i];
  bool trailing = !rest.empty() && rest.back() == '\\';
  if (trailing && !parts.empty()) full += '\\';
  return full;
}

/* A text into the caller's buffer of size bytes, as the KERNEL32 path
** functions give one: its length, or when it does not fit the size it
** needs (its NUL counted) and nothing written. */
uint32_t intoPathBuffer(const std::string& text, uint32_t out, uint32_t size) {
  if (text.size() + 1 > size) return static_cast<uint32_t>(text.size() + 1);
  writeGuest(out, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

/* ---- modules as the guest's system calls see them --------------------------- */

GuestModule* moduleByName(const std::string& name) {
  std::string wanted = moduleNameOf(name);
  for (auto& [handle, m] : P.modules) {
    if (m.name == wanted) return &m;
  }
  return nullptr;
}

/* A file of the folder whose name equals name but for letter case, as
** Windows' file systems match names; "" when there is none. */
std::string fileInFolder(const std::string& folder, const std::string& name) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (upper(e->d_name) != upper(name)) continue;
    std::string path = (folder.empty() ? "" : folder + "/") + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found = path;
      break;
    }
  }
  closedir(d);
  return found;
}

/* Where Windows looks for a DLL named without a folder (its safe search
** order): the program's folder, the system folder, the Windows folder,
** then the current folder.  The native path of the file; "" for none. */
std::string searchDll(const std::string& name) {
  std::string file = name.find('.') == std::string::npos ? name + ".DLL" : name;
  std::string program = nativePathOf(P.programGuestPath);
  size_t slash = program.find_last_of('/');
  std::vector<std::string> folders = {slash == std::string::npos ? "" : program.substr(0, slash + 1),
                                      nativePathOf("C:\\windows\\system32"),
                                      nativePathOf("C:\\windows"), ""};
  for (const std::string& folder : folders) {
    std::string found = fileInFolder(folder, file);
    if (!found.empty()) return found;
  }
  return "";
}

uint32_t loadLibrary(const std::string& name) {
  bool bare = name.find_first_of("\\/") == std::string::npos;
  std::string native;
  if (bare) {
    if (GuestModule* m = moduleByName(name)) {
      m->refs++;
      return m->handle;
    }
    /* A test host narrows the search to the system folder, as the
    ** Windows host does: a bare name is found only when already loaded. */
    if (P.setup.searchDlls) native = searchDll(name);
  } else {
    native = nativePathOf(name);
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) native.clear();
  }
  if (native.empty()) {
    setLastError(kErrorModNotFound);
    return 0;
  }
  std::vector<std::string> offered;
  std::string cardName = std::string(tvxhost::kCardBaseName) + ".DLL";
  if (!peExportNames(native, offered) || moduleNameOf(native) != cardName) {
    std::fprintf(stderr, "%s: the %s loads %s, which this %s does not run\n",
                 P.setup.programName.c_str(), P.setup.guest.c_str(), name.c_str(),
                 P.setup.self.c_str());
    setLastError(kErrorBadFormat);
    return 0;
  }
  std::string posixCard = tvxhost::programFolder() + "/" + tvxhost::kCardBaseName +
                          tvxhost::kLibrarySuffix;
  void* lib = dlopen(posixCard.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) fail("cannot load " + posixCard + " for " + name);
  return addCardModule(lib, true, &offered);
}

uint32_t getProcAddress(uint32_t handle, uint32_t nameAt) {
  if (nameAt < 0x10000) {
    setLastError(kErrorProcNotFound);
    return 0;
  }
  std::string name = readString(nameAt);
  if (handle == P.image.base) {
    if (uint32_t at = imageExport(P.image, name)) return at;
  } else if (auto it = P.modules.find(handle); it != P.modules.end()) {
    auto e = it->second.exports.find(name);
    if (e != it->second.exports.end()) return e->second;
    if (!it->second.card && handle >= kSystemHandleBase && handle < kCardHandleBase) {
      fail("GetProcAddress(" + it->second.name + ", " + name + "): not served by this " + P.setup.self);
    }
  }
  setLastError(kErrorProcNotFound);
  return 0;
}

uint32_t moduleHandle(const std::string& name) {
  if (moduleNameOf(name) == moduleNameOf(P.moduleGuestPath)) return P.image.base;
  if (GuestModule* m = moduleByName(name)) return m->handle;
  setLastError(kErrorModNotFound);
  return 0;
}

void freeLibrary(uint32_t handle) {
  auto it = P.modules.find(handle);
  if (it == P.modules.end() || !it->second.card) return;
  if (--it->second.refs > 0) return;
  if (it->second.ownsNative) dlclose(it->second.native);
  P.modules.erase(it);
}

/* ---- Ctrl-C ------------------------------------------------------------------------ */

volatile sig_atomic_t CtrlCPending = 0;

/* Windows calls a console program's Ctrl-C handler on a thread of its
** own; with one thread it is called when the program next sleeps (its
** polling loops do): Sleep returns through guest code that calls the
** handler and then pops Sleep's argument. */
void deliverCtrlC() {
  if (!CtrlCPending || !P.ctrlTrampoline) return;
  CtrlCPending = 0;
  continueAt(P.ctrlTrampoline);
}

/* ---- files ----------------------------------------------------------------------- */

Waitable& waitable(uint32_t handle) {
  auto it = P.waitables.find(handle);
  if (it == P.waitables.end()) fail("a wait on handle " + std::to_string(handle) + ", no event or semaphore");
  return it->second;
}

uint64_t fileTime(const struct timespec& t) {
  return (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

uint32_t createFile(const std::string& path, uint32_t access, uint32_t disposition) {
  constexpr uint32_t kGenericWrite = 0x40000000, kGenericRead = 0x80000000;
  constexpr uint32_t kCreateAlways = 2, kOpenExisting = 3;
  int flags;
  if (disposition == kCreateAlways && (access & kGenericWrite)) {
    flags = O_CREAT | O_TRUNC | ((access & kGenericRead) ? O_RDWR : O_WRONLY);
  } else if (disposition == kOpenExisting) {
    flags = (access & kGenericWrite) ? ((access & kGenericRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
  } else {
    fail("CreateFileA with access " + std::to_string(access) + " and disposition " +
         std::to_string(disposition) + ": not served by this " + P.setup.self);
  }
  std::string native = nativePathOf(path);
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    setLastError(kErrorAccessDenied);
    return kInvalidHandle;
  }
  int fd = open(native.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    setLastError(windowsError(errno));
    return kInvalidHandle;
  }
  uint32_t handle = P.nextFile;
  P.nextFile += 4;
  P.files[handle] = fd;
  setLastError(0);
  return handle;
}

uint32_t fileAttributes(const std::string& path, uint32_t infoAt) {
  struct stat st;
  if (stat(nativePathOf(path).c_str(), &st) != 0) {
    setLastError(windowsError(errno));
    return 0;
  }
  uint32_t attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if (!infoAt) return attributes;
  uint8_t info[36] = {};
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(info + at, &v, 4); };
  auto put64 = [&](size_t at, uint64_t v) { std::memcpy(info + at, &v, 8); };
  put32(0, attributes);
  put64(4, fileTime(st.st_ctim));
  put64(12, fileTime(st.st_atim));
  put64(20, fileTime(st.st_mtim));
  put32(28, static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32));
  put32(32, static_cast<uint32_t>(st.st_size));
  writeGuest(infoAt, info, sizeof info);
  return 1;
}

/* ---- the private profile -------------------------------------------------------- */

std::string optionalString(uint32_t at) { return at ? readString(at) : std::string(); }

/* The profile functions fill a buffer of the caller's size; it is read
** first so that bytes a call leaves alone stay as they were. */
template <typename Fill>
uint32_t intoGuestBuffer(uint32_t at, uint32_t size, Fill fill) {
  if (!at || size == 0) return fill(nullptr, 0u);
  if (size > 0x1000000) fail("a profile buffer of " + std::to_string(size) + " bytes");
  std::vector<char> buffer(size);
  readGuest(at, buffer.data(), size);
  uint32_t n = fill(buffer.data(), size);
  writeGuest(at, buffer.data(), size);
  return n;
}

/* ---- the system DLLs ------------------------------------------------------------ */

uint32_t heapBlock(uint32_t size) {
  uint32_t at = guestHeap(size + 16);
  write32(at, size);
  return at + 16;
}

uint32_t blockSize(uint32_t at) { return read32(at - 16); }

std::vector<uint8_t> guestBytes(uint32_t at, uint32_t n) {
  std::vector<uint8_t> b(n);
  readGuest(at, b.data(), n);
  return b;
}

/* ---- the C runtime's descriptors and streams ------------------------------------ */

/* msvcrt's errno values and their texts, for the errors met here. */
constexpr int32_t kEnoent = 2, kEbadf = 9, kEacces = 13, kEinval = 22;

uint32_t crtErrno(int native) {
  switch (native) {
    case ENOENT:
    case ENOTDIR:
      return kEnoent;
    case EBADF:
      return kEbadf;
    case EINVAL:
      return kEinval;
    default:
      return kEacces;
  }
}

void setErrno(uint32_t code) { write32(P.errnoAt, code); }

const char* crtErrorText(uint32_t code) {
  switch (code) {
    case 0: return "No error";
    case kEnoent: return "No such file or directory";
    case kEbadf: return "Bad file descriptor";
    case kEacces: return "Permission denied";
    case kEinval: return "Invalid argument";
  }
  return "Unknown error";
}

/* msvcrt's FILE: _ptr, _cnt, _base, _flag, _file, _charbuf, _bufsiz,
** _tmpfname; 32 bytes.  Only _flag and _file are kept up to date. */
constexpr uint32_t kFileSize = 32, kFileFlag = 12, kFileDescriptor = 16;
constexpr uint32_t kIoRead = 1, kIoWrite = 2, kIoEof = 0x10, kIoError = 0x20;

Descriptor* descriptor(int32_t fd) {
  auto it = P.descriptors.find(fd);
  return it == P.descriptors.end() ? nullptr : &it->second;
}

int32_t streamDescriptor(uint32_t file) {
  auto it = P.streams.find(file);
  if (it == P.streams.end()) fail("a C stream this " + P.setup.self + " did not open: " + std::to_string(file));
  return it->second;
}

void setStreamFlag(uint32_t file, uint32_t flag) { write32(file + kFileFlag, read32(file + kFileFlag) | flag); }

/* The standard output and error are the native ones, through the native
** streams, so that they keep their order with what a test host writes
** itself. */
bool nativeWrite(const Descriptor& d, const char* data, size_t n) {
  if (d.native == 1 || d.native == 2) {
    std::FILE* f = d.native == 1 ? stdout : stderr;
    return std::fwrite(data, 1, n, f) == n;
  }
  while (n > 0) {
    ssize_t w = write(d.native, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

/* _write: in text mode each LF goes out as CR LF, and the count is of the
** caller's bytes. */
int32_t writeDescriptor(int32_t fd, const std::vector<uint8_t>& data) {
  Descriptor* d = descriptor(fd);
  if (!d) {
    setErrno(kEbadf);
    return -1;
  }
  std::string out;
  out.reserve(data.size() + data.size() / 8);
  for (uint8_t c : data) {
    if (c == '\n' && d->text) out += '\r';
    out += static_cast<char>(c);
  }
  if (!nativeWrite(*d, out.data(), out.size())) {
    setErrno(crtErrno(errno));
    return -1;
  }
  return static_cast<int32_t>(data.size());
}

int32_t readDescriptor(int32_t fd, uint32_t at, uint32_t size) {
  Descriptor* d = descriptor(fd);
  if (!d) {
    setErrno(kEbadf);
    return -1;
  }
  if (d->text) fail("reading descriptor " + std::to_string(fd) + " in text mode: not served by this " + P.setup.self);
  std::vector<uint8_t> b(size);
  ssize_t n;
  do {
    n = read(d->native, b.data(), size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    setErrno(crtErrno(errno));
    return -1;
  }
  writeGuest(at, b.data(), static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}

int32_t newDescriptor(int native, bool text) {
  int32_t fd = 3;
  while (P.descriptors.count(fd)) fd++;
  P.descriptors[fd] = Descriptor{native, text};
  return fd;
}

int32_t closeDescriptor(int32_t fd) {
  Descriptor* d = descriptor(fd);
  if (!d) {
    setErrno(kEbadf);
    return -1;
  }
  if (d->native > 2) close(d->native);
  P.descriptors.erase(fd);
  return 0;
}

uint32_t newStream(int32_t fd, uint32_t flag) {
  uint32_t file = heapBlock(kFileSize);
  write32(file + kFileFlag, flag);
  write32(file + kFileDescriptor, static_cast<uint32_t>(fd));
  P.streams[file] = fd;
  return file;
}

/* fopen's mode: r, w or a, then + and b or t in any order. */
bool parseMode(const std::string& mode, int* flags, bool* text, uint32_t* streamFlag) {
  if (mode.empty()) return false;
  bool plus = mode.find('+') != std::string::npos;
  switch (mode[0]) {
    case 'r': *flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
  }
  *text = mode.find('b') == std::string::npos; /* _fmode is text */
  *streamFlag = plus ? kIoRead | kIoWrite : mode[0] == 'r' ? kIoRead : kIoWrite;
  return true;
}

uint32_t openStream(const std::string& guestPath, const std::string& mode) {
  int flags;
  bool text;
  uint32_t flag;
  if (!parseMode(mode, &flags, &text, &flag)) {
    setErrno(kEinval);
    return 0;
  }
  std::string native = nativePathOf(guestPath);
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    setErrno(kEacces); /* Windows opens no folder as a file */
    return 0;
  }
  int fd = open(native.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    setErrno(crtErrno(errno));
    return 0;
  }
  return newStream(newDescriptor(fd, text), flag);
}

/* msvcrt's struct _stat (32-bit times, 36 bytes) and _stat64 (56 bytes):
** the mode as Windows gives it (read, write and execute of the owner
** repeated for group and others). */
void putStat(uint32_t at, const struct stat& st, bool wide) {
  uint16_t mode = S_ISDIR(st.st_mode) ? 0x4000 : S_ISREG(st.st_mode) ? 0x8000
                  : S_ISCHR(st.st_mode) ? 0x2000 : 0x1000;
  uint16_t permissions = 0x100 | ((st.st_mode & S_IWUSR) ? 0x80 : 0) | (S_ISDIR(st.st_mode) ? 0x40 : 0);
  mode |= permissions | (permissions >> 3) | (permissions >> 6);
  std::vector<uint8_t> b(wide ? 56 : 36, 0);
  auto put = [&](size_t offset, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; i++) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(6, mode, 2);
  put(8, 1, 2);
  if (wide) {
    put(24, static_cast<uint64_t>(st.st_size), 8);
    put(32, static_cast<uint64_t>(st.st_atime), 8);
    put(40, static_cast<uint64_t>(st.st_mtime), 8);
    put(48, static_cast<uint64_t>(st.st_ctime), 8);
  } else {
    put(20, static_cast<uint64_t>(st.st_size), 4);
    put(24, static_cast<uint64_t>(st.st_atime), 4);
    put(28, static_cast<uint64_t>(st.st_mtime), 4);
    put(32, static_cast<uint64_t>(st.st_ctime), 4);
  }
  writeGuest(at, b.data(), b.size());
}

/* The standard descriptors and msvcrt's _iob[0..2] over them. */
void openStandardStreams() {
  for (int32_t fd = 0; fd < 3; fd++) {
    P.descriptors[fd] = Descriptor{fd, P.setup.textStreams};
    uint32_t file = P.iobAt + kFileSize * static_cast<uint32_t>(fd);
    write32(file + kFileFlag, fd == 0 ? kIoRead : kIoWrite);
    write32(file + kFileDescriptor, static_cast<uint32_t>(fd));
    P.streams[file] = fd;
  }
}

/* fputs, fwrite and the printf family: the stream's descriptor. */
uint32_t streamWrite(uint32_t file, const std::vector<uint8_t>& data) {
  int32_t r = writeDescriptor(streamDescriptor(file), data);
  if (r < 0) setStreamFlag(file, kIoError);
  return r < 0 ? 0 : static_cast<uint32_t>(r);
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

/* ---- the program's command line -------------------------------------------------- */

/* msvcrt's split of a command line: blanks separate arguments; quotes
** group; 2n backslashes before a quote are n and the quote is special,
** 2n + 1 are n and a literal quote; two quotes inside quotes are one. */
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        slashes++;
        i++;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
          i++;
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          i++;
        }
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

/* A NULL-ended array of strings on the guest's heap. */
uint32_t guestStringArray(const std::vector<std::string>& strings) {
  uint32_t array = heapBlock(4 * static_cast<uint32_t>(strings.size() + 1));
  for (size_t i = 0; i < strings.size(); i++) {
    uint32_t at = heapBlock(static_cast<uint32_t>(strings[i].size() + 1));
    writeGuest(at, strings[i].c_str(), strings[i].size() + 1);
    write32(array + 4 * static_cast<uint32_t>(i), at);
  }
  return array;
}

void addSystem(const std::string& dll, const std::string& name, Convention c, uint32_t args,
               StubFunction fn) {
  P.system[upper(dll)][name] = addStub(dll + "!" + name, c, args, std::move(fn));
}

void addKernel32() {
  const std::string k = "KERNEL32.dll";
  const Convention s = Convention::Stdcall;
  addSystem(k, "CloseHandle", s, 1, [] {
    if (P.waitables.erase(arg(0))) return 1u;
    auto it = P.files.find(arg(0));
    if (it == P.files.end()) return 0u;
    close(it->second);
    P.files.erase(it);
    return 1u;
  });
  addSystem(k, "CompareFileTime", s, 2, [] {
    auto time = [](uint32_t at) { return read32(at) | (static_cast<uint64_t>(read32(at + 4)) << 32); };
    uint64_t a = time(arg(0)), b = time(arg(1));
    return a < b ? 0xFFFFFFFFu : a > b ? 1u : 0u;
  });
  addSystem(k, "CreateFileA", s, 7, [] { return createFile(readString(arg(0)), arg(1), arg(4)); });
  /* The module's live page: memory of the guest's own, for no other
  ** process reads it here.  Each mapping is made once, a view of it is a
  ** block of the heap, zero-filled as the heap is. */
  addSystem(k, "CreateFileMappingA", s, 6, [] {
    uint32_t h = P.nextFile;
    P.nextFile += 4;
    P.waitables[h] = Waitable{};
    setLastError(0);
    return h;
  });
  addSystem(k, "MapViewOfFile", s, 5, [] { return guestHeap(arg(4)); });
  addSystem(k, "UnmapViewOfFile", s, 1, [] { return 1u; });
  for (const char* name : {"DeleteCriticalSection", "EnterCriticalSection",
                           "InitializeCriticalSection", "LeaveCriticalSection"}) {
    addSystem(k, name, s, 1, [] { return 0u; }); /* one thread */
  }
  addSystem(k, "DisableThreadLibraryCalls", s, 1, [] { return 1u; });
  addSystem(k, "FreeLibrary", s, 1, [] {
    freeLibrary(arg(0));
    return 1u;
  });
  addSystem(k, "GetFileAttributesA", s, 1, [] {
    uint32_t r = fileAttributes(readString(arg(0)), 0);
    return r ? r : kInvalidHandle;
  });
  addSystem(k, "GetFileAttributesExA", s, 3, [] {
    if (arg(1) != 0) fail("GetFileAttributesExA with level " + std::to_string(arg(1)));
    return fileAttributes(readString(arg(0)), arg(2));
  });
  addSystem(k, "GetLastError", s, 0, [] { return lastError(); });
  addSystem(k, "GetModuleFileNameA", s, 3, [] {
    uint32_t handle = arg(0), out = arg(1), size = arg(2);
    std::string name = handle == P.image.base ? P.moduleGuestPath
                       : !handle                ? P.programGuestPath
                                                : std::string();
    if (name.empty()) {
      setLastError(kErrorModNotFound);
      return 0u;
    }
    if (size == 0) return 0u;
    if (name.size() + 1 > size) { /* cut to size - 1 characters and a NUL */
      writeGuest(out, name.data(), size - 1);
      writeGuest(out + size - 1, "", 1);
      setLastError(kErrorInsufficientBuffer);
      return size;
    }
    writeGuest(out, name.c_str(), name.size() + 1);
    return static_cast<uint32_t>(name.size());
  });
  addSystem(k, "GetModuleHandleA", s, 1, [] {
    return arg(0) ? moduleHandle(readString(arg(0))) : P.programHandle;
  });
  addSystem(k, "GetModuleHandleW", s, 1, [] {
    if (!arg(0)) return P.programHandle;
    std::u16string w = readWideString(arg(0));
    return moduleHandle(std::string(w.begin(), w.end()));
  });
  addSystem(k, "GetPrivateProfileSectionA", s, 4, [] {
    std::string section = readString(arg(0)), path = profilePath(readString(arg(3)));
    return intoGuestBuffer(arg(1), arg(2), [&](char* out, uint32_t size) {
      return tvx::iniGetSection(section.c_str(), out, size, path.c_str());
    });
  });
  addSystem(k, "GetPrivateProfileSectionNamesA", s, 3, [] {
    std::string path = profilePath(readString(arg(2)));
    return intoGuestBuffer(arg(0), arg(1), [&](char* out, uint32_t size) {
      return tvx::iniGetSectionNames(out, size, path.c_str());
    });
  });
  addSystem(k, "GetPrivateProfileStringA", s, 6, [] {
    if (!arg(0) || !arg(1)) fail("GetPrivateProfileStringA listing names: not served by this " + P.setup.self);
    if (!optionalString(arg(2)).empty()) {
      fail("GetPrivateProfileStringA with a default: not served by this " + P.setup.self);
    }
    std::string section = readString(arg(0)), key = readString(arg(1));
    std::string path = profilePath(readString(arg(5)));
    return intoGuestBuffer(arg(3), arg(4), [&](char* out, uint32_t size) {
      return tvx::iniGetString(section.c_str(), key.c_str(), out, size, path.c_str());
    });
  });
  addSystem(k, "GetProcAddress", s, 2, [] { return getProcAddress(arg(0), arg(1)); });
  addSystem(k, "GetTickCount", s, 0, [] {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                                 static_cast<uint64_t>(t.tv_nsec) / 1000000u);
  });
  addSystem(k, "IsDBCSLeadByteEx", s, 2, [] { return 0u; });
  addSystem(k, "LoadLibraryA", s, 1, [] { return loadLibrary(readString(arg(0))); });
  addSystem(k, "MultiByteToWideChar", s, 6, [] {
    uint32_t from = arg(2), out = arg(4), room = arg(5);
    int32_t n = static_cast<int32_t>(arg(3));
    std::string text = n < 0 ? readString(from) + std::string(1, '\0')
                             : [&] { auto b = guestBytes(from, static_cast<uint32_t>(n));
                                     return std::string(b.begin(), b.end()); }();
    if (room == 0) return static_cast<uint32_t>(text.size());
    if (text.size() > room) {
      setLastError(kErrorInsufficientBuffer);
      return 0u;
    }
    for (size_t i = 0; i < text.size(); i++) {
      uint8_t w[2] = {static_cast<uint8_t>(text[i]), 0};
      writeGuest(out + 2 * static_cast<uint32_t>(i), w, 2);
    }
    return static_cast<uint32_t>(text.size());
  });
  addSystem(k, "SetErrorMode", s, 1, [] {
    uint32_t old = P.errorMode;
    P.errorMode = arg(0);
    return old;
  });
  addSystem(k, "Sleep", s, 1, [] {
    uint32_t ms = arg(0);
    struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
    deliverCtrlC();
    return 0u;
  });
  addSystem(k, "TlsAlloc", s, 0, [] { return P.nextTls++; });
  addSystem(k, "TlsGetValue", s, 1, [] {
    setLastError(0);
    auto it = P.tls.find(arg(0));
    return it == P.tls.end() ? 0u : it->second;
  });
  addSystem(k, "TlsSetValue", s, 2, [] {
    P.tls[arg(0)] = arg(1);
    return 1u;
  });
  addSystem(k, "VirtualProtect", s, 4, [] {
    if (arg(3)) write32(arg(3), 0x40); /* PAGE_EXECUTE_READWRITE: all of it is */
    return 1u;
  });
  addSystem(k, "VirtualQuery", s, 3, [] {
    if (arg(2) < 28) return 0u;
    uint32_t page = arg(0) & ~0xFFFu;
    bool inImage = page >= P.image.base && page < P.image.base + P.image.size;
    uint32_t info[7] = {page, inImage ? P.image.base : page, 0x40,
                        inImage ? P.image.base + P.image.size - page : 0x1000, 0x1000, 0x40,
                        inImage ? 0x1000000u : 0x20000u};
    writeGuest(arg(1), info, sizeof info);
    return 28u;
  });
  addSystem(k, "WideCharToMultiByte", s, 8, [] {
    uint32_t from = arg(2), out = arg(4), room = arg(5), usedDefault = arg(7);
    int32_t n = static_cast<int32_t>(arg(3));
    std::u16string w = n < 0 ? readWideString(from) + u'\0' : [&] {
      std::u16string t;
      for (int32_t i = 0; i < n; i++) {
        uint8_t b[2];
        readGuest(from + 2 * static_cast<uint32_t>(i), b, 2);
        t += static_cast<char16_t>(b[0] | (b[1] << 8));
      }
      return t;
    }();
    bool replaced = false;
    std::string text;
    for (char16_t c : w) {
      replaced |= c > 0xFF;
      text += c > 0xFF ? '?' : static_cast<char>(c);
    }
    if (usedDefault) write32(usedDefault, replaced ? 1 : 0);
    if (room == 0) return static_cast<uint32_t>(text.size());
    if (text.size() > room) {
      setLastError(kErrorInsufficientBuffer);
      return 0u;
    }
    writeGuest(out, text.data(), text.size());
    return static_cast<uint32_t>(text.size());
  });
  addSystem(k, "WriteFile", s, 5, [] {
    auto it = P.files.find(arg(0));
    if (it == P.files.end()) {
      setLastError(6); /* ERROR_INVALID_HANDLE */
      return 0u;
    }
    std::vector<uint8_t> data = guestBytes(arg(1), arg(2));
    ssize_t n = data.empty() ? 0 : write(it->second, data.data(), data.size());
    if (arg(3)) write32(arg(3), n < 0 ? 0 : static_cast<uint32_t>(n));
    if (n < 0) setLastError(windowsError(errno));
    return n < 0 ? 0u : 1u;
  });
  addSystem(k, "WritePrivateProfileStringA", s, 4, [] {
    if (!arg(0) || !arg(1) || arg(2)) {
      fail("WritePrivateProfileStringA other than deleting a key: not served by this " + P.setup.self);
    }
    std::string section = readString(arg(0)), key = readString(arg(1));
    tvx::iniDeleteKey(section.c_str(), key.c_str(), profilePath(readString(arg(3))).c_str());
    return 1u;
  });
}

/* What the C runtime of a program and its threads library import from
** KERNEL32 beyond the module's needs.  One thread: a critical section
** is always free, the thread and process are the one there is. */
void addKernel32Program() {
  const std::string k = "KERNEL32.dll";
  const Convention s = Convention::Stdcall;
  addSystem(k, "ExitProcess", s, 1, [] {
    P.onexit.clear(); /* it runs no exit function */
    P.exited = true;
    P.exitStatus = arg(0);
    stopGuest();
    return 0u;
  });
  addSystem(k, "GetCurrentProcess", s, 0, [] { return 0xFFFFFFFFu; });
  addSystem(k, "GetCurrentThread", s, 0, [] { return 0xFFFFFFFEu; });
  addSystem(k, "GetCurrentProcessId", s, 0, [] { return static_cast<uint32_t>(getpid()); });
  addSystem(k, "GetCurrentThreadId", s, 0, [] { return static_cast<uint32_t>(getpid()); });
  addSystem(k, "GetStartupInfoA", s, 1, [] {
    std::vector<uint8_t> info(68, 0);
    info[0] = 68; /* cb */
    writeGuest(arg(0), info.data(), info.size());
    return 0u;
  });
  addSystem(k, "GetSystemTimeAsFileTime", s, 1, [] {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    uint64_t v = fileTime(t);
    write32(arg(0), static_cast<uint32_t>(v));
    write32(arg(0) + 4, static_cast<uint32_t>(v >> 32));
    return 0u;
  });
  addSystem(k, "GetTickCount64", s, 0, [] {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    uint64_t ms = static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
    setResultHigh(static_cast<uint32_t>(ms >> 32));
    return static_cast<uint32_t>(ms);
  });
  addSystem(k, "IsDebuggerPresent", s, 0, [] { return 0u; });
  addSystem(k, "SetLastError", s, 1, [] {
    setLastError(arg(0));
    return 0u;
  });
  addSystem(k, "SetUnhandledExceptionFilter", s, 1, [] {
    uint32_t old = P.exceptionFilter;
    P.exceptionFilter = arg(0);
    return old;
  });
  /* No exception is ever raised here: a fault ends the run. */
  addSystem(k, "AddVectoredExceptionHandler", s, 2, [] { return arg(1) ? arg(1) : 1u; });
  addSystem(k, "RemoveVectoredExceptionHandler", s, 1, [] { return 1u; });
  addSystem(k, "TryEnterCriticalSection", s, 1, [] { return 1u; });
  addSystem(k, "OutputDebugStringA", s, 1, [] { return 0u; });
  addSystem(k, "LocalFree", s, 1, [] { return 0u; });
  /* A console is a terminal: its handle is that of a standard descriptor
  ** that is one (_get_osfhandle gives it). */
  addSystem(k, "GetConsoleMode", s, 2, [] {
    uint32_t h = arg(0);
    if (h > 2 || !isatty(static_cast<int>(h))) {
      setLastError(kErrorInvalidHandle);
      return 0u;
    }
    if (arg(1)) write32(arg(1), 0x3);
    return 1u;
  });
  addSystem(k, "SetConsoleMode", s, 2, [] {
    if (arg(0) > 2 || !isatty(static_cast<int>(arg(0)))) {
      setLastError(kErrorInvalidHandle);
      return 0u;
    }
    return 1u;
  });
  /* A program's handler of Ctrl-C (the last one added): the runner's
  ** SIGINT is then given to it (see deliverCtrlC). */
  addSystem(k, "SetConsoleCtrlHandler", s, 2, [] {
    if (!arg(0) || !arg(1)) return 1u;
    /* push CTRL_C_EVENT; mov eax, handler; call eax; ret 4 (Sleep's pop) */
    uint32_t h = arg(0);
    P.ctrlTrampoline = addCode("Ctrl-C handler call",
                               {0x6A, 0x00, 0xB8, static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                                static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 24), 0xFF, 0xD0,
                                0xC2, 0x04, 0x00});
    struct sigaction action {};
    action.sa_handler = [](int) { CtrlCPending = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    return 1u;
  });
  addSystem(k, "LoadLibraryW", s, 1, [] {
    std::u16string w = readWideString(arg(0));
    std::string name;
    for (char16_t c : w) {
      if (c > 0xFF) fail("LoadLibraryW of a name beyond Latin-1: not served by this " + P.setup.self);
      name += static_cast<char>(c);
    }
    return loadLibrary(name);
  });
  addSystem(k, "GetCurrentDirectoryA", s, 2, [] { return intoPathBuffer(currentFolder(), arg(1), arg(0)); });
  addSystem(k, "GetFullPathNameA", s, 4, [] {
    std::string name = readString(arg(0));
    if (name.empty()) {
      setLastError(123); /* ERROR_INVALID_NAME */
      return 0u;
    }
    std::string full = fullGuestPath(name);
    uint32_t n = intoPathBuffer(full, arg(2), arg(1));
    if (arg(3) && n == full.size()) {
      size_t slash = full.find_last_of('\\');
      write32(arg(3), slash + 1 == full.size() ? 0 : arg(2) + static_cast<uint32_t>(slash + 1));
    }
    return n;
  });
  /* Events and semaphores, which the threads library makes for its locks:
  ** with one thread a wait on one that is not signalled would never end. */
  addSystem(k, "CreateEventA", s, 4, [] {
    uint32_t h = P.nextFile;
    P.nextFile += 4;
    P.waitables[h] = Waitable{arg(2) != 0, arg(1) != 0};
    return h;
  });
  addSystem(k, "CreateSemaphoreA", s, 4, [] {
    uint32_t h = P.nextFile;
    P.nextFile += 4;
    P.waitables[h] = Waitable{arg(1), false, true};
    return h;
  });
  /* The module's guard against a second rewrite of its configuration: one
  ** process here, so the mutex is free unless asked for already owned. */
  addSystem(k, "CreateMutexA", s, 3, [] {
    uint32_t h = P.nextFile;
    P.nextFile += 4;
    P.waitables[h] = Waitable{arg(1) ? 0u : 1u, false};
    return h;
  });
  addSystem(k, "ReleaseMutex", s, 1, [] { return waitable(arg(0)).count++, 1u; });
  addSystem(k, "SetEvent", s, 1, [] { return waitable(arg(0)).count = 1, 1u; });
  addSystem(k, "ResetEvent", s, 1, [] { return waitable(arg(0)).count = 0, 1u; });
  addSystem(k, "ReleaseSemaphore", s, 3, [] {
    Waitable& w = waitable(arg(0));
    if (arg(2)) write32(arg(2), w.count);
    w.count += arg(1);
    return 1u;
  });
  addSystem(k, "WaitForSingleObject", s, 2, [] {
    constexpr uint32_t kWaitObject0 = 0, kWaitTimeout = 0x102;
    Waitable& w = waitable(arg(0));
    if (w.count == 0) {
      if (arg(1) != 0) fail("a wait that no other thread can end, on handle " + std::to_string(arg(0)));
      return kWaitTimeout;
    }
    if (w.semaphore || !w.manual) w.count--;
    return kWaitObject0;
  });
  /* The threads library's own record of the main thread: a real handle of
  ** it (a thread that runs is not signalled), its priority. */
  addSystem(k, "DuplicateHandle", s, 7, [] {
    uint32_t h = P.nextFile;
    P.nextFile += 4;
    P.waitables[h] = Waitable{};
    if (arg(3)) write32(arg(3), h);
    return 1u;
  });
  addSystem(k, "GetHandleInformation", s, 2, [] {
    if (arg(1)) write32(arg(1), 0);
    return 1u;
  });
  addSystem(k, "GetThreadPriority", s, 1, [] { return 0u; });
  /* Other threads and the rest the threads library links: never called by
  ** a program of one thread; a call stops the run with its name. */
  for (const char* name :
       {"FormatMessageA", "GetProcessAffinityMask", "GetThreadContext", "OpenProcess",
        "RaiseException", "ResumeThread", "SetProcessAffinityMask", "SetThreadContext",
        "SetThreadPriority", "SuspendThread", "WaitForMultipleObjects"}) {
    std::string label = k + "!" + name;
    addSystem(k, name, s, 0, [label]() -> uint32_t {
      fail(label + " called: not served by this " + P.setup.self);
    });
  }
}

/* String functions read what they need of the guest's strings. */
void addStrings(const std::string& m) {
  const Convention c = Convention::Cdecl;
  addSystem(m, "memcpy", c, 3, [] {
    writeGuest(arg(0), guestBytes(arg(1), arg(2)).data(), arg(2));
    return arg(0);
  });
  addSystem(m, "memset", c, 3, [] {
    std::vector<uint8_t> b(arg(2), static_cast<uint8_t>(arg(1)));
    writeGuest(arg(0), b.data(), b.size());
    return arg(0);
  });
  addSystem(m, "strlen", c, 1, [] { return static_cast<uint32_t>(readString(arg(0)).size()); });
  addSystem(m, "wcslen", c, 1, [] { return static_cast<uint32_t>(readWideString(arg(0)).size()); });
  addSystem(m, "strchr", c, 2, [] {
    std::string s = readString(arg(0));
    char ch = static_cast<char>(arg(1));
    if (ch == 0) return arg(0) + static_cast<uint32_t>(s.size());
    size_t at = s.find(ch);
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "strrchr", c, 2, [] {
    std::string s = readString(arg(0));
    char ch = static_cast<char>(arg(1));
    if (ch == 0) return arg(0) + static_cast<uint32_t>(s.size());
    size_t at = s.rfind(ch);
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "strcmp", c, 2, [] {
    int r = std::strcmp(readString(arg(0)).c_str(), readString(arg(1)).c_str());
    return static_cast<uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  addSystem(m, "strncmp", c, 3, [] {
    int r = std::strncmp(readString(arg(0), arg(2)).c_str(), readString(arg(1), arg(2)).c_str(),
                         arg(2));
    return static_cast<uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  addSystem(m, "strcspn", c, 2, [] {
    return static_cast<uint32_t>(std::strcspn(readString(arg(0)).c_str(), readString(arg(1)).c_str()));
  });
  addSystem(m, "strstr", c, 2, [] {
    std::string s = readString(arg(0));
    size_t at = s.find(readString(arg(1)));
    return at == std::string::npos ? 0u : arg(0) + static_cast<uint32_t>(at);
  });
  addSystem(m, "atoi", c, 1, [] { return static_cast<uint32_t>(std::atoi(readString(arg(0)).c_str())); });
}

void addMsvcrt() {
  const std::string m = "msvcrt.dll";
  const Convention c = Convention::Cdecl;
  addStrings(m);
  /* Data the DLL imports by address. */
  uint32_t mbCurMax = guestData(4);
  write32(mbCurMax, 1);
  P.system[upper(m)]["__mb_cur_max"] = mbCurMax;
  P.iobAt = guestData(20 * 32);
  P.system[upper(m)]["_iob"] = P.iobAt;
  P.errnoAt = guestData(4);
  P.localeAt = guestString("C");
  /* struct lconv: eight strings, then eight chars of CHAR_MAX. */
  P.lconvAt = guestData(48);
  uint32_t point = guestString("."), empty = guestString("");
  write32(P.lconvAt, point);
  for (uint32_t i = 1; i < 8; i++) write32(P.lconvAt + 4 * i, empty);
  std::vector<uint8_t> charMax(8, 127);
  writeGuest(P.lconvAt + 32, charMax.data(), charMax.size());

  /* Asked for by name by the C runtime's character conversions; the
  ** "C" locale has code page 0. */
  addSystem(m, "___lc_codepage_func", c, 0, [] { return 0u; });
  addSystem(m, "_errno", c, 0, [] { return P.errnoAt; });
  addSystem(m, "localeconv", c, 0, [] { return P.lconvAt; });
  addSystem(m, "setlocale", c, 2, [] { return P.localeAt; });
  addSystem(m, "strerror", c, 1, [] {
    static std::map<uint32_t, uint32_t> texts; /* code -> its text in the guest */
    auto it = texts.find(arg(0));
    if (it == texts.end()) it = texts.emplace(arg(0), guestString(crtErrorText(arg(0)))).first;
    return it->second;
  });
  addSystem(m, "_lock", c, 1, [] { return 0u; });
  addSystem(m, "_unlock", c, 1, [] { return 0u; });
  addSystem(m, "_amsg_exit", c, 1, []() -> uint32_t {
    fail("the C runtime gave up (_amsg_exit " + std::to_string(arg(0)) + ")");
  });
  addSystem(m, "abort", c, 0, []() -> uint32_t { fail("abort called"); });
  addSystem(m, "malloc", c, 1, [] { return heapBlock(arg(0)); });
  addSystem(m, "calloc", c, 2, [] {
    uint64_t n = static_cast<uint64_t>(arg(0)) * arg(1);
    if (n > kHeapSize) return 0u;
    return heapBlock(static_cast<uint32_t>(n)); /* the heap is never reused: zeroed */
  });
  addSystem(m, "realloc", c, 2, [] {
    uint32_t old = arg(0), size = arg(1);
    uint32_t at = heapBlock(size);
    if (old) {
      uint32_t keep = blockSize(old) < size ? blockSize(old) : size;
      writeGuest(at, guestBytes(old, keep).data(), keep);
    }
    return at;
  });
  addSystem(m, "free", c, 1, [] { return 0u; });
  addSystem(m, "fputc", c, 2, [] {
    uint8_t ch = static_cast<uint8_t>(arg(0));
    return streamWrite(arg(1), {ch}) == 1 ? ch : 0xFFFFFFFFu;
  });
  addSystem(m, "fwrite", c, 4, [] {
    uint32_t size = arg(1), n = arg(2);
    if (size == 0 || n == 0) return 0u;
    return streamWrite(arg(3), guestBytes(arg(0), size * n)) / size;
  });
  addSystem(m, "vfprintf", c, 3, [] {
    std::string text = formatGuest(readString(arg(1)), arg(2));
    streamWrite(arg(0), bytesOf(text));
    return static_cast<uint32_t>(text.size());
  });
  /* _initterm calls guest functions: it is guest code.
  **   push esi; push edi; mov esi,[esp+12]; mov edi,[esp+16]
  **   L: cmp esi,edi; jae done; mov eax,[esi]; test eax,eax; jz next; call eax
  **   next: add esi,4; jmp L;  done: pop edi; pop esi; ret */
  P.system[upper(m)]["_initterm"] = addCode(
      "_initterm", {0x56, 0x57, 0x8B, 0x74, 0x24, 0x0C, 0x8B, 0x7C, 0x24, 0x10, 0x39, 0xFE,
                    0x73, 0x0D, 0x8B, 0x06, 0x85, 0xC0, 0x74, 0x02, 0xFF, 0xD0, 0x83, 0xC6,
                    0x04, 0xEB, 0xEF, 0x5F, 0x5E, 0xC3});
}

/* What a program's C runtime start-up, its end and its C and C++ code
** import from msvcrt beyond the module's needs. */
void addMsvcrtProgram() {
  const std::string m = "msvcrt.dll";
  const Convention c = Convention::Cdecl;
  auto& table = P.system[upper(m)];
  P.fmodeAt = guestData(4);    /* _O_TEXT */
  P.commodeAt = guestData(4);
  P.commandLineAt = guestData(4);
  P.initenvAt = guestData(4);
  table["__initenv"] = P.initenvAt;
  addSystem(m, "__set_app_type", c, 1, [] { return 0u; });
  addSystem(m, "__setusermatherr", c, 1, [] { return 0u; });
  addSystem(m, "__p__fmode", c, 0, [] { return P.fmodeAt; });
  addSystem(m, "__p__commode", c, 0, [] { return P.commodeAt; });
  addSystem(m, "__p__acmdln", c, 0, [] {
    if (!read32(P.commandLineAt)) write32(P.commandLineAt, guestString(P.commandLine));
    return P.commandLineAt;
  });
  /* __getmainargs(&argc, &argv, &envp, expand wildcards, &start info). */
  addSystem(m, "__getmainargs", c, 5, [] {
    std::vector<std::string> args = splitCommandLine(P.commandLine);
    if (arg(3)) {
      for (const std::string& a : args) {
        if (a.find_first_of("*?") != std::string::npos) {
          fail("expanding the wildcards of '" + a + "': not served by this " + P.setup.self);
        }
      }
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) env.push_back(*e);
    write32(arg(0), static_cast<uint32_t>(args.size()));
    write32(arg(1), guestStringArray(args));
    write32(arg(2), guestStringArray(env));
    return 0u;
  });
  addSystem(m, "_onexit", c, 1, [] {
    P.onexit.push_back(arg(0));
    return arg(0);
  });
  addSystem(m, "exit", c, 1, [] {
    P.exited = true;
    P.exitStatus = arg(0);
    stopGuest();
    return 0u;
  });
  addSystem(m, "signal", c, 2, [] { return 0u; }); /* SIG_DFL before */
  addSystem(m, "setvbuf", c, 4, [] { return 0u; });
  addSystem(m, "fflush", c, 1, [] {
    std::fflush(nullptr);
    return 0u;
  });
  addSystem(m, "fputs", c, 2, [] {
    std::string text = readString(arg(0));
    return streamWrite(arg(1), bytesOf(text)) == text.size() ? 0u : 0xFFFFFFFFu;
  });
  addSystem(m, "puts", c, 1, [] {
    std::string text = readString(arg(0)) + "\n";
    return streamWrite(P.iobAt + kFileSize, bytesOf(text)) == text.size() ? 0u : 0xFFFFFFFFu;
  });
  addSystem(m, "printf", c, 1, [] {
    std::string text = formatGuest(readString(arg(0)), argAddress(1));
    streamWrite(P.iobAt + kFileSize, bytesOf(text));
    return static_cast<uint32_t>(text.size());
  });
  addSystem(m, "fprintf", c, 2, [] {
    std::string text = formatGuest(readString(arg(1)), argAddress(2));
    streamWrite(arg(0), bytesOf(text));
    return static_cast<uint32_t>(text.size());
  });
  addSystem(m, "fopen", c, 2, [] { return openStream(readString(arg(0)), readString(arg(1))); });
  addSystem(m, "_wfopen", c, 2, [] {
    auto narrow = [](const std::u16string& w) {
      std::string n;
      for (char16_t ch : w) {
        if (ch > 0x7F) fail("_wfopen of a name beyond ASCII: not served by this " + P.setup.self);
        n += static_cast<char>(ch);
      }
      return n;
    };
    return openStream(narrow(readWideString(arg(0))), narrow(readWideString(arg(1))));
  });
  addSystem(m, "_fdopen", c, 2, [] {
    int flags;
    bool text;
    uint32_t flag;
    if (!descriptor(static_cast<int32_t>(arg(0))) || !parseMode(readString(arg(1)), &flags, &text, &flag)) {
      setErrno(kEinval);
      return 0u;
    }
    return newStream(static_cast<int32_t>(arg(0)), flag);
  });
  addSystem(m, "fread", c, 4, [] {
    uint32_t file = arg(3), size = arg(1), n = arg(2);
    if (size == 0 || n == 0) return 0u;
    int32_t r = readDescriptor(streamDescriptor(file), arg(0), size * n);
    if (r < 0) setStreamFlag(file, kIoError);
    if (r >= 0 && static_cast<uint32_t>(r) < size * n) setStreamFlag(file, kIoEof);
    return r < 0 ? 0u : static_cast<uint32_t>(r) / size;
  });
  addSystem(m, "fclose", c, 1, [] {
    uint32_t file = arg(0);
    int32_t fd = streamDescriptor(file);
    P.streams.erase(file);
    return static_cast<uint32_t>(fd > 2 ? closeDescriptor(fd) : 0);
  });
  addSystem(m, "_fileno", c, 1, [] { return static_cast<uint32_t>(streamDescriptor(arg(0))); });
  /* The standard descriptors' handles are their numbers (GetConsoleMode). */
  addSystem(m, "_get_osfhandle", c, 1, [] {
    if (!descriptor(static_cast<int32_t>(arg(0)))) {
      setErrno(kEbadf);
      return 0xFFFFFFFFu;
    }
    return arg(0) <= 2 ? arg(0) : 0x1000u + arg(0);
  });
  addSystem(m, "_write", c, 3, [] {
    return static_cast<uint32_t>(writeDescriptor(static_cast<int32_t>(arg(0)), guestBytes(arg(1), arg(2))));
  });
  addSystem(m, "_read", c, 3, [] {
    return static_cast<uint32_t>(readDescriptor(static_cast<int32_t>(arg(0)), arg(1), arg(2)));
  });
  addSystem(m, "_close", c, 1, [] { return static_cast<uint32_t>(closeDescriptor(static_cast<int32_t>(arg(0)))); });
  /* _lseeki64(fd, 64-bit offset, origin): a 64-bit result. */
  addSystem(m, "_lseeki64", c, 4, [] {
    Descriptor* d = descriptor(static_cast<int32_t>(arg(0)));
    int64_t offset = static_cast<int64_t>(arg(1) | (static_cast<uint64_t>(arg(2)) << 32));
    off_t r = d ? lseek(d->native, offset, static_cast<int>(arg(3))) : -1;
    if (r < 0) setErrno(d ? crtErrno(errno) : kEbadf);
    uint64_t v = static_cast<uint64_t>(r < 0 ? -1 : r);
    setResultHigh(static_cast<uint32_t>(v >> 32));
    return static_cast<uint32_t>(v);
  });
  addSystem(m, "_fstat64", c, 2, [] {
    Descriptor* d = descriptor(static_cast<int32_t>(arg(0)));
    struct stat st;
    if (!d || fstat(d->native, &st) != 0) {
      setErrno(kEbadf);
      return 0xFFFFFFFFu;
    }
    putStat(arg(1), st, true);
    return 0u;
  });
  addSystem(m, "_stat", c, 2, [] {
    struct stat st;
    if (stat(nativePathOf(readString(arg(0))).c_str(), &st) != 0) {
      setErrno(crtErrno(errno));
      return 0xFFFFFFFFu;
    }
    putStat(arg(1), st, false);
    return 0u;
  });
  /* _fullpath(buffer or NULL, path, size): GetFullPathNameA's path. */
  addSystem(m, "_fullpath", c, 3, [] {
    std::string full = fullGuestPath(readString(arg(1)));
    uint32_t out = arg(0);
    if (!out) {
      out = heapBlock(static_cast<uint32_t>(full.size() + 1));
    } else if (full.size() + 1 > arg(2)) {
      setErrno(34); /* ERANGE */
      return 0u;
    }
    writeGuest(out, full.c_str(), full.size() + 1);
    return out;
  });
  addSystem(m, "memchr", c, 3, [] {
    std::vector<uint8_t> b = guestBytes(arg(0), arg(2));
    auto it = std::find(b.begin(), b.end(), static_cast<uint8_t>(arg(1)));
    return it == b.end() ? 0u : arg(0) + static_cast<uint32_t>(it - b.begin());
  });
  addSystem(m, "memcmp", c, 3, [] {
    int r = std::memcmp(guestBytes(arg(0), arg(2)).data(), guestBytes(arg(1), arg(2)).data(), arg(2));
    return static_cast<uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  addSystem(m, "memmove", c, 3, [] {
    writeGuest(arg(0), guestBytes(arg(1), arg(2)).data(), arg(2));
    return arg(0);
  });
  addSystem(m, "_strdup", c, 1, [] {
    if (!arg(0)) return 0u;
    std::string text = readString(arg(0));
    uint32_t at = heapBlock(static_cast<uint32_t>(text.size() + 1));
    writeGuest(at, text.c_str(), text.size() + 1);
    return at;
  });
  addSystem(m, "strtol", c, 3, [] {
    std::string text = readString(arg(0));
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, static_cast<int>(arg(2)));
    /* msvcrt's long is 32 bits. */
    int32_t r = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    if (errno == ERANGE || v != r) setErrno(34); /* ERANGE */
    if (arg(1)) write32(arg(1), arg(0) + static_cast<uint32_t>(end - text.c_str()));
    return static_cast<uint32_t>(r);
  });
  addSystem(m, "_ultoa", c, 3, [] {
    uint32_t v = arg(0), radix = arg(2);
    if (radix < 2 || radix > 36) fail("_ultoa in radix " + std::to_string(radix));
    std::string digits;
    do {
      uint32_t d = v % radix;
      digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
      v /= radix;
    } while (v);
    writeGuest(arg(1), digits.c_str(), digits.size() + 1);
    return arg(1);
  });
  /* Linked with the C++ library's locales, threads and exceptions, never
  ** called by these programs: a call stops the run with its name. */
  for (const char* name :
       {"_beginthreadex", "_endthreadex", "_cexit", "_setjmp3", "longjmp", "iswctype", "strcoll",
        "strftime", "strxfrm", "towlower", "towupper", "wcscoll", "wcsftime", "wcsxfrm"}) {
    std::string label = m + "!" + name;
    addSystem(m, name, c, 0, [label]() -> uint32_t {
      fail(label + " called: not served by this " + P.setup.self);
    });
  }
}

void addWinmm() {
  addSystem("WINMM.DLL", "joyGetPosEx", Convention::Stdcall, 2, [] {
    uint32_t at = arg(1);
    uint8_t info[kJoyInfoSize] = {};
    if (at) readGuest(at, info, sizeof info);
    uint32_t r = joyGetPosEx(arg(0), at ? info : nullptr);
    if (at) writeGuest(at, info, sizeof info);
    return r;
  });
}

void addSystemModules() {
  uint32_t handle = kSystemHandleBase;
  for (const auto& [dll, names] : P.system) {
    GuestModule m;
    m.name = dll;
    m.handle = handle;
    handle += 0x10000;
    m.refs = 1;
    m.exports = names;
    P.modules[m.handle] = m;
  }
}

}  // namespace

/* A test of the convention checks: TARVEX_WIN32_PLANT names stubs (comma
** separated) that pop as the other convention would. */
void plantFromEnvironment() {
  const char* names = std::getenv("TARVEX_WIN32_PLANT");
  std::string list = names ? names : "";
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) plantConventionFault(list.substr(at, end - at));
    at = end + 1;
  }
}

void startSystem(const SystemSetup& setup) {
  machineStart();
  P = Process{};
  P.setup = setup;
  setFailurePrefix(setup.programName + ": 32-bit " + setup.guest + ": ");
  plantFromEnvironment();
  addKernel32();
  addKernel32Program();
  addMsvcrt();
  addMsvcrtProgram();
  addWinmm();
  addSystemModules();
  openStandardStreams();
}

uint32_t systemImport(const std::string& dll, const std::string& name) {
  auto d = P.system.find(upper(dll));
  if (d == P.system.end()) return 0;
  auto f = d->second.find(name);
  return f == d->second.end() ? 0 : f->second;
}

void setImage(const Image& image, const std::string& guestPath) {
  P.image = image;
  P.moduleGuestPath = guestPath;
}

const Image& image() { return P.image; }

void runTlsCallbacks(uint32_t reason) {
  for (uint32_t fn : P.image.tlsCallbacks) {
    callGuest("TLS callback", fn, Convention::Stdcall, {P.image.base, reason, 0});
  }
}

void setProgram(uint32_t handle, const std::string& guestPath) {
  P.programHandle = handle;
  P.programGuestPath = guestPath;
}

void addModule(const std::string& name, uint32_t handle,
               const std::map<std::string, uint32_t>& exports) {
  GuestModule m;
  m.name = name;
  m.handle = handle;
  m.refs = 1;
  m.exports = exports;
  P.modules[handle] = m;
}

void setCommandLine(const std::string& text) { P.commandLine = text; }

bool exitCalled(uint32_t* status) {
  if (P.exited) *status = P.exitStatus;
  return P.exited;
}

std::vector<uint32_t> exitFunctions() { return {P.onexit.rbegin(), P.onexit.rend()}; }

void flushStreams() { std::fflush(nullptr); }

}  // namespace w32
