/*
** machine.cpp: the emulated 32-bit Windows thread: memory, stubs, calls
** into the guest and their convention checks (see machine.h; the PE loader
** is pe.cpp).
*/
#include "emu/win32/machine.h"

#include <unicorn/unicorn.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace w32 {
namespace {

/* The thread block fields the C runtime of the DLL reads. */
constexpr uint32_t kTebExceptionList = 0x00;
constexpr uint32_t kTebStackBase = 0x04;
constexpr uint32_t kTebStackLimit = 0x08;
constexpr uint32_t kTebSelf = 0x18;
constexpr uint32_t kTebTlsPointer = 0x2C;
constexpr uint32_t kTebPeb = 0x30;
constexpr uint32_t kTebLastError = 0x34;

/* Windows starts a thread's x87 unit at 53-bit precision, all exceptions
** masked; SSE at its power-on state. */
constexpr uint64_t kWindowsFpuControl = 0x027F;

constexpr uint32_t kStubSlot = 16;
constexpr size_t kRecentCalls = 6;

struct Stub {
  std::string name;
  Convention convention;
  uint32_t args;
  StubFunction fn;
};

/* A call the guest made, as the block hook saw it. */
struct Frame {
  uint32_t ret = 0;   /* where it returns */
  uint32_t slot = 0;  /* ESP at the callee's entry, where the return address lies */
  uint32_t entry = 0; /* the callee */
  std::deque<std::string> calls; /* the last stubs this callee called */
};

struct Machine {
  uc_engine* uc = nullptr;
  uc_hook interruptHook = 0;
  uc_hook memoryHook = 0;
  uint32_t stubNext = kStubBase + kStubSlot; /* the first slot is the return trap */
  uint32_t dataNext = kDataBase;
  uint32_t heapNext = kHeapBase;
  std::map<uint32_t, Stub> stubs; /* by the address of their int3 */
  std::set<std::string> planted;
  uint32_t serveEsp = 0;          /* ESP at the entry of the stub being served */
  bool inGuest = false;
  std::string guestCall;          /* the call from the native side now running */
  std::deque<std::string> recent; /* the last stubs called during it */
  std::string memoryFault;
  uint32_t sentinel = 0x5EED0000;
  uc_hook blockHook = 0;
  std::vector<Frame> frames; /* the guest's calls now open, innermost last */
  uint32_t previousEnd = 0;  /* the end of the block run last */
  uint32_t imageBase = 0, preferredBase = 0, imageSize = 0;
  bool stopped = false;      /* a stub ended the guest's run */
  bool edxSet = false;
  uint32_t edx = 0;
};

std::string FailurePrefix = "tarvex-host: 32-bit module: ";
int FailureStatus = 1;

Machine M;

uint32_t reg(int id) {
  uint32_t v = 0;
  uc_reg_read(M.uc, id, &v);
  return v;
}

void setReg(int id, uint32_t v) { uc_reg_write(M.uc, id, &v); }

std::string recentCalls() {
  if (M.recent.empty()) return "none";
  std::string s;
  for (const std::string& n : M.recent) s += (s.empty() ? "" : ", ") + n;
  return s;
}

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) fail(std::string(what) + ": " + uc_strerror(err));
}

/* An address of the image as the linker placed it (objdump shows those);
** other addresses as they are. */
std::string codeAddress(uint32_t a) {
  if (a >= M.imageBase && a - M.imageBase < M.imageSize) {
    return hex(a - M.imageBase + M.preferredBase) + " (linked address)";
  }
  return hex(a);
}

std::string lastCallsOf(const Frame& f) {
  if (f.calls.empty()) return "none";
  std::string s;
  for (const std::string& n : f.calls) s += (s.empty() ? "" : ", ") + n;
  return s;
}

/* The module's calls still open when a fault stops it, innermost first,
** each with its last calls across the boundary: a callee that popped less
** than its caller expected sends the caller's return astray, and the
** caller is then among these. */
std::string openCalls() {
  std::string s;
  int shown = 0;
  for (size_t i = M.frames.size(); i-- > 0 && shown < 4;) {
    const Frame& f = M.frames[i];
    if (M.stubs.count(f.entry)) continue;
    s += (shown++ ? "; " : "; open calls, innermost first: ") + codeAddress(f.entry) +
         " (its last calls across the boundary: " + lastCallsOf(f) + ")";
  }
  return s;
}

/* Every call and return of the guest, seen at the start of each block:
** a block entered with the end of the block before it on top of the stack
** was called; a block entered with ESP above a callee's return address
** was returned to, and must be where that call returns.  A callee that
** popped more than its caller expects (a __stdcall function called as
** cdecl) leaves its caller's stack short of its own return address, so
** that caller returns somewhere else: this check names the caller, and
** the calls it made across the boundary.  A callee that pops less leaves
** the return address above ESP; the return then goes astray and faults. */
void onBlock(uc_engine*, uint64_t address, uint32_t size, void*) {
  uint32_t a = static_cast<uint32_t>(address);
  uint32_t esp = reg(UC_X86_REG_ESP);
  uint32_t top = 0;
  if (uc_mem_read(M.uc, esp, &top, 4) != UC_ERR_OK) top = 0;
  bool called = M.previousEnd && a != M.previousEnd && top == M.previousEnd;
  if (!called && !M.frames.empty() && esp > M.frames.back().slot) {
    Frame last;
    while (!M.frames.empty() && esp > M.frames.back().slot) {
      last = std::move(M.frames.back());
      M.frames.pop_back();
    }
    if (a != last.ret) {
      fail("calling convention broken during " + M.guestCall + ": at " + codeAddress(a) +
           " ESP stood " + std::to_string(esp - last.slot) +
           " bytes above the return address of the function at " + codeAddress(last.entry) +
           ", which returns to " + codeAddress(last.ret) +
           ": its stack is unbalanced; its last calls across the boundary: " + lastCallsOf(last));
    }
  }
  if (called) {
    Frame f;
    f.ret = M.previousEnd;
    f.slot = esp;
    f.entry = a;
    M.frames.push_back(std::move(f));
  }
  M.previousEnd = a + size;
}

void onInterrupt(uc_engine*, uint32_t number, void*) {
  uint32_t eip = reg(UC_X86_REG_EIP);
  auto it = M.stubs.find(eip - 1);
  if (number != 3 || it == M.stubs.end()) {
    fail("interrupt " + std::to_string(number) + " at " + hex(eip) + " during " + M.guestCall);
  }
  const Stub& s = it->second;
  uint32_t esp = reg(UC_X86_REG_ESP);
  /* What every caller owes a callee on 32-bit Windows. */
  if (esp % 4 != 0) fail(s.name + " called with a misaligned stack (" + hex(esp) + ")");
  if (reg(UC_X86_REG_EFLAGS) & 0x400) fail(s.name + " called with the direction flag set");
  M.recent.push_back(s.name);
  if (M.recent.size() > kRecentCalls) M.recent.pop_front();
  /* The stub's own frame is the last; the caller's is before it. */
  if (M.frames.size() >= 2) {
    auto& calls = M.frames[M.frames.size() - 2].calls;
    calls.push_back(s.name);
    if (calls.size() > kRecentCalls) calls.pop_front();
  }
  uint32_t saved = M.serveEsp;
  M.serveEsp = esp;
  M.edxSet = false;
  uint32_t eax = s.fn();
  M.serveEsp = saved;
  setReg(UC_X86_REG_EAX, eax);
  if (M.edxSet) setReg(UC_X86_REG_EDX, M.edx);
}

bool onMemoryFault(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void*) {
  const char* kind = type == UC_MEM_READ_UNMAPPED || type == UC_MEM_READ_PROT ? "read"
                     : type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT ? "write"
                                                                                 : "fetch";
  M.memoryFault = std::string(kind) + " of " + std::to_string(size) + " bytes at " +
                  hex(static_cast<uint32_t>(address));
  return false;
}

/* An 8-byte descriptor of a 32-bit data segment: access 0x93 for ring 0,
** 0xF3 for ring 3; a limit in pages when pages is set. */
void writeDataDescriptor(uint32_t at, uint32_t base, uint32_t limit, uint8_t access, bool pages) {
  uint8_t d[8];
  d[0] = static_cast<uint8_t>(limit);
  d[1] = static_cast<uint8_t>(limit >> 8);
  d[2] = static_cast<uint8_t>(base);
  d[3] = static_cast<uint8_t>(base >> 8);
  d[4] = static_cast<uint8_t>(base >> 16);
  d[5] = access;
  d[6] = static_cast<uint8_t>((pages ? 0xC0 : 0x40) | ((limit >> 16) & 0x0F));
  d[7] = static_cast<uint8_t>(base >> 24);
  writeGuest(at, d, sizeof d);
}

uint32_t heapAlloc(uint32_t size) {
  uint32_t at = (M.heapNext + 15) & ~15u;
  if (size > kHeapBase + kHeapSize - at) fail("the heap of " + hex(kHeapSize) + " bytes is used up");
  M.heapNext = at + size;
  return at;
}

}  // namespace

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
  return text;
}

void noteImage(uint32_t base, uint32_t preferredBase, uint32_t size) {
  M.imageBase = base;
  M.preferredBase = preferredBase;
  M.imageSize = size;
}

[[noreturn]] void fail(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s\n", FailurePrefix.c_str(), what.c_str());
  std::fflush(stderr);
  _exit(FailureStatus);
}

void setFailurePrefix(const std::string& prefix, int status) {
  FailurePrefix = prefix;
  FailureStatus = status;
}

void mapZeroed(uint32_t guest, uint32_t size) {
  check(uc_mem_map(M.uc, guest, size, UC_PROT_ALL), "mapping guest memory");
}

void mapNative(uint32_t guest, uint32_t size, void* native) {
  check(uc_mem_map_ptr(M.uc, guest, size, UC_PROT_ALL, native), "mapping native memory");
}

void machineStart() {
  if (M.uc) fail("one machine at a time");
  M = Machine{};
  check(uc_open(UC_ARCH_X86, UC_MODE_32, &M.uc), "starting the CPU emulator");
  mapZeroed(kGdtBase, 0x4000); /* GDT, thread block, process block, TLS slots */
  mapZeroed(kStubBase, kStubSize);
  mapZeroed(kDataBase, 0x10000);
  mapZeroed(kHostBase, 0x10000);
  mapZeroed(kStackBase, kStackSize);
  mapZeroed(kHeapBase, kHeapSize);

  /* FS reaches the thread block; the stack and data segments are flat
  ** 32-bit ones (the emulator's own start with a 16-bit stack). */
  writeDataDescriptor(kGdtBase + 8, kTebBase, 0xFFF, 0xF3, false);
  writeDataDescriptor(kGdtBase + 16, 0, 0xFFFFF, 0x93, true);
  uc_x86_mmr gdtr{};
  gdtr.base = kGdtBase;
  gdtr.limit = 0xFF;
  check(uc_reg_write(M.uc, UC_X86_REG_GDTR, &gdtr), "loading the GDT");
  setReg(UC_X86_REG_FS, (1u << 3) | 3u);
  for (int segment : {UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_GS}) {
    setReg(segment, 2u << 3);
  }
  uint64_t fpcw = kWindowsFpuControl;
  uc_reg_write(M.uc, UC_X86_REG_FPCW, &fpcw);
  fpcw = 0;
  uc_reg_read(M.uc, UC_X86_REG_FPCW, &fpcw);
  if ((fpcw & 0xFFFF) != kWindowsFpuControl) fail("the x87 control word cannot be set");

  write32(kTebBase + kTebExceptionList, 0xFFFFFFFFu);
  write32(kTebBase + kTebStackBase, kStackBase + kStackSize);
  write32(kTebBase + kTebStackLimit, kStackBase);
  write32(kTebBase + kTebSelf, kTebBase);
  write32(kTebBase + kTebTlsPointer, kTlsBase);
  write32(kTebBase + kTebPeb, kPebBase);

  /* The return trap: a call from the native side returns here. */
  uint8_t trap[kStubSlot];
  std::memset(trap, 0xF4, sizeof trap); /* hlt */
  writeGuest(kStubBase, trap, sizeof trap);

  check(uc_hook_add(M.uc, &M.interruptHook, UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt),
                    nullptr, 1, 0),
        "hooking interrupts");
  check(uc_hook_add(M.uc, &M.blockHook, UC_HOOK_BLOCK, reinterpret_cast<void*>(onBlock), nullptr,
                    1, 0),
        "hooking blocks");
  check(uc_hook_add(M.uc, &M.memoryHook, UC_HOOK_MEM_INVALID,
                    reinterpret_cast<void*>(onMemoryFault), nullptr, 1, 0),
        "hooking memory faults");
}

void machineStop() {
  if (M.uc) uc_close(M.uc);
  M.uc = nullptr;
}

bool machineRunning() { return M.uc != nullptr; }

void readGuest(uint32_t address, void* out, size_t size) {
  if (size == 0) return;
  if (uc_mem_read(M.uc, address, out, size) != UC_ERR_OK) {
    fail("read of " + std::to_string(size) + " bytes at " + hex(address) + " (last calls: " +
         recentCalls() + ")");
  }
}

void writeGuest(uint32_t address, const void* data, size_t size) {
  if (size == 0) return;
  if (uc_mem_write(M.uc, address, data, size) != UC_ERR_OK) {
    fail("write of " + std::to_string(size) + " bytes at " + hex(address) + " (last calls: " +
         recentCalls() + ")");
  }
}

uint32_t read32(uint32_t address) {
  uint8_t b[4];
  readGuest(address, b, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void write32(uint32_t address, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  writeGuest(address, b, 4);
}

/* Read page by page, so a string that ends just before unmapped memory is
** read as the module would read it. */
std::string readString(uint32_t address, size_t max) {
  std::string s;
  char chunk[4096];
  while (s.size() < max) {
    uint32_t room = 4096 - (address & 4095);
    readGuest(address, chunk, room);
    size_t n = strnlen(chunk, room);
    s.append(chunk, n);
    if (n < room) return s;
    address += room;
  }
  fail("string at " + hex(address) + " longer than " + std::to_string(max) + " bytes");
}

std::u16string readWideString(uint32_t address, size_t max) {
  std::u16string s;
  for (;; address += 2) {
    uint8_t b[2];
    readGuest(address, b, 2);
    char16_t c = static_cast<char16_t>(b[0] | (b[1] << 8));
    if (!c) return s;
    if (s.size() >= max) fail("wide string at " + hex(address) + " too long");
    s += c;
  }
}

uint32_t guestData(uint32_t size) {
  uint32_t at = (M.dataNext + 15) & ~15u;
  if (size > kDataBase + 0x10000 - at) fail("the system's data page is full");
  M.dataNext = at + size;
  return at;
}

uint32_t guestString(const std::string& text) {
  uint32_t at = guestData(static_cast<uint32_t>(text.size() + 1));
  writeGuest(at, text.c_str(), text.size() + 1);
  return at;
}

uint32_t guestHeap(uint32_t size) { return heapAlloc(size); }

uint32_t addStub(const std::string& name, Convention convention, uint32_t args,
                 StubFunction fn) {
  uint32_t at = M.stubNext;
  if (at + kStubSlot > kStubBase + kStubSize) fail("no room for the stub of " + name);
  M.stubNext += kStubSlot;
  bool callerPops = convention == Convention::Cdecl;
  if (M.planted.count(name)) callerPops = !callerPops;
  uint8_t code[kStubSlot];
  std::memset(code, 0xF4, sizeof code);
  code[0] = 0xCC; /* int3: the native side serves the call */
  uint32_t pop = callerPops ? 0 : 4 * args;
  if (pop == 0) {
    code[1] = 0xC3; /* ret */
  } else {
    code[1] = 0xC2; /* ret imm16 */
    code[2] = static_cast<uint8_t>(pop);
    code[3] = static_cast<uint8_t>(pop >> 8);
  }
  writeGuest(at, code, sizeof code);
  M.stubs[at] = Stub{name, convention, args, std::move(fn)};
  return at;
}

uint32_t addCode(const std::string& name, const std::vector<uint8_t>& code) {
  uint32_t size = (static_cast<uint32_t>(code.size()) + kStubSlot - 1) / kStubSlot * kStubSlot;
  uint32_t at = M.stubNext;
  if (at + size > kStubBase + kStubSize) fail("no room for the code of " + name);
  M.stubNext += size;
  writeGuest(at, code.data(), code.size());
  return at;
}

uint32_t argAddress(uint32_t i) { return M.serveEsp + 4 + 4 * i; }
uint32_t arg(uint32_t i) { return read32(argAddress(i)); }

void setResultHigh(uint32_t edx) {
  M.edxSet = true;
  M.edx = edx;
}

void continueAt(uint32_t address) { setReg(UC_X86_REG_EIP, address); }

void stopGuest() {
  M.stopped = true;
  uc_emu_stop(M.uc);
}

bool guestStopped() { return M.stopped; }

double argDouble(uint32_t i) {
  uint64_t bits = arg(i) | (static_cast<uint64_t>(arg(i + 1)) << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void plantConventionFault(const std::string& name) { M.planted.insert(name); }

void setLastError(uint32_t code) { write32(kTebBase + kTebLastError, code); }
uint32_t lastError() { return read32(kTebBase + kTebLastError); }

uint32_t callGuest(const std::string& name, uint32_t function, Convention convention,
                   const std::vector<uint32_t>& args) {
  if (M.inGuest) fail("a call into the module while it runs: " + name);
  uint32_t esp = kStackBase + kStackSize - 0x1000;
  for (size_t i = args.size(); i-- > 0;) {
    esp -= 4;
    write32(esp, args[i]);
  }
  const uint32_t before = esp;
  esp -= 4;
  write32(esp, kStubBase); /* the return trap */
  /* Callee-saved registers get values of their own for each call, so that
  ** one left changed cannot pass by chance. */
  const uint32_t saved[4] = {M.sentinel + 0xB0, M.sentinel + 0x51, M.sentinel + 0xD1,
                             M.sentinel + 0xBE};
  M.sentinel += 0x10000;
  setReg(UC_X86_REG_EBX, saved[0]);
  setReg(UC_X86_REG_ESI, saved[1]);
  setReg(UC_X86_REG_EDI, saved[2]);
  setReg(UC_X86_REG_EBP, saved[3]);
  setReg(UC_X86_REG_EAX, 0);
  setReg(UC_X86_REG_ECX, 0);
  setReg(UC_X86_REG_EDX, 0);
  setReg(UC_X86_REG_ESP, esp);
  setReg(UC_X86_REG_EFLAGS, 0x202);
  M.inGuest = true;
  M.guestCall = name;
  M.recent.clear();
  M.memoryFault.clear();
  M.frames.clear();
  M.frames.push_back(Frame{kStubBase, esp, function, {}});
  M.previousEnd = 0;
  M.stopped = false;
  uc_err err = uc_emu_start(M.uc, function, kStubBase, 0, 0);
  M.inGuest = false;
  if (M.stopped && err == UC_ERR_OK) return reg(UC_X86_REG_EAX);
  uint32_t eip = reg(UC_X86_REG_EIP);
  if (err != UC_ERR_OK || eip != kStubBase) {
    std::string why = err != UC_ERR_OK ? uc_strerror(err) : "stopped away from its return";
    if (!M.memoryFault.empty()) why += " (" + M.memoryFault + ")";
    fail(name + ": " + why + " at EIP " + codeAddress(eip) + "; last calls across the boundary: " +
         recentCalls() + openCalls());
  }
  std::string broken;
  uint32_t expected = before + (convention == Convention::Stdcall ? 4 * static_cast<uint32_t>(args.size()) : 0);
  uint32_t after = reg(UC_X86_REG_ESP);
  if (after != expected) {
    broken += " ESP " + hex(after) + " where its convention leaves " + hex(expected) + ";";
  }
  const int ids[4] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  const char* names[4] = {"EBX", "ESI", "EDI", "EBP"};
  for (int i = 0; i < 4; i++) {
    uint32_t v = reg(ids[i]);
    if (v != saved[i]) broken += std::string(" ") + names[i] + " " + hex(v) + " not kept;";
  }
  if (reg(UC_X86_REG_EFLAGS) & 0x400) broken += " direction flag left set;";
  if (!broken.empty()) {
    broken.pop_back();
    fail("calling convention broken by " + name + " (" +
         (convention == Convention::Stdcall ? "__stdcall" : "cdecl") + "):" + broken +
         "; last calls across the boundary: " + recentCalls());
  }
  return reg(UC_X86_REG_EAX);
}

}  // namespace w32
