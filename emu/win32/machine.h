/*
** machine.h: a 32-bit Windows process in a CPU emulator, for running the
** real TARVEX5.DLL built for i686 on an x86_64 Linux machine.
**
** The machine is one emulated thread: a flat 32-bit address space with a
** thread block reached through FS, a stack, a heap, the data areas of the
** emulated host, and a page of stubs.  Every function the DLL reaches
** outside itself (the system DLLs it imports, the host functions, the
** panel functions, the card) is a stub: an int3 that hands the call to the
** native side, followed by the return instruction its convention asks
** for, so the pop is done by guest code as a real callee does it.
**
** Calls from the native side into the DLL check on return that the callee
** kept the convention: the stack pointer where the convention puts it,
** EBX, ESI, EDI and EBP as they were, the direction flag clear.  A module
** that disagrees with a stub about who pops (a panel function called as
** cdecl, say) unbalances its own stack, and that shows there or as a
** fault; the failure names the call and the last functions called across
** the boundary before it.
**
** Two programs run in it: the test host of the module (tarvex-host-win32,
** a DLL) and the runner of the 32-bit console tools (tarvex-run-win32, an
** EXE).  Everything here is for tests only: it may allocate and it ends
** the process with a message on the first fault.
*/
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace w32 {

enum class Convention : uint8_t { Cdecl, Stdcall };

/* ---- the address space ---------------------------------------------------- */

/* Fixed places in the guest (all below the image, which is loaded at
** kImageBase, away from its preferred base so that its relocations run). */
inline constexpr uint32_t kGdtBase = 0x00010000;
inline constexpr uint32_t kTebBase = 0x00011000;
inline constexpr uint32_t kPebBase = 0x00012000;
inline constexpr uint32_t kTlsBase = 0x00013000;     /* slot array, then blocks */
inline constexpr uint32_t kStubBase = 0x00020000;    /* 64 KiB of stubs */
inline constexpr uint32_t kStubSize = 0x10000;
inline constexpr uint32_t kDataBase = 0x00030000;    /* the system's data (64 KiB) */
inline constexpr uint32_t kHostBase = 0x00040000;    /* host block, panel table, texts */
inline constexpr uint32_t kPrimaryBase = 0x00050000; /* the host's primary area */
inline constexpr uint32_t kOffsetsBase = 0x00060000; /* the host's offset area */
inline constexpr uint32_t kStackBase = 0x00100000;
inline constexpr uint32_t kStackSize = 0x00200000; /* a MinGW program's reserve */
inline constexpr uint32_t kHeapBase = 0x01000000;
inline constexpr uint32_t kHeapSize = 0x02000000;
inline constexpr uint32_t kImageBase = 0x10000000;

/* Start the machine: the thread block, the stack, the heap, the stub
** page.  Native memory to show the guest at a fixed address is mapped with
** mapNative (it must outlive the machine). */
void machineStart();
void machineStop();
bool machineRunning();
void mapNative(uint32_t guest, uint32_t size, void* native);
void mapZeroed(uint32_t guest, uint32_t size);

/* ---- guest memory ---------------------------------------------------------- */

void readGuest(uint32_t address, void* out, size_t size);
void writeGuest(uint32_t address, const void* data, size_t size);
uint32_t read32(uint32_t address);
void write32(uint32_t address, uint32_t value);
/* A NUL-terminated string (at most max bytes are read). */
std::string readString(uint32_t address, size_t max = 1u << 20);
std::u16string readWideString(uint32_t address, size_t max = 1u << 20);
/* A string placed in the system's data page, kept for the machine's life. */
uint32_t guestString(const std::string& text);
/* Bytes for the system's data page (zeroed, 16-byte aligned). */
uint32_t guestData(uint32_t size);
/* Bytes from the heap (zeroed, 16-byte aligned, never given back). */
uint32_t guestHeap(uint32_t size);

/* ---- stubs ------------------------------------------------------------------ */

/* What a stub does: reads its arguments with arg(), returns EAX. */
using StubFunction = std::function<uint32_t()>;

/* A stub for a function of args 32-bit arguments; returns its address. */
uint32_t addStub(const std::string& name, Convention convention, uint32_t args,
                 StubFunction fn);
/* Guest code placed in the stub page as it is (bytes of a routine). */
uint32_t addCode(const std::string& name, const std::vector<uint8_t>& code);
/* Argument i (from 0) of the stub call being served, and where it lies
** (the variable arguments of printf start there). */
uint32_t arg(uint32_t i);
uint32_t argAddress(uint32_t i);
/* EDX on the stub's return: the high half of a 64-bit result. */
void setResultHigh(uint32_t edx);
/* From a stub: the guest goes on at address instead of the stub's own
** return, with the stack as the stub found it (code there returns for it). */
void continueAt(uint32_t address);
/* The double in arguments i and i + 1. */
double argDouble(uint32_t i);

/* A test of the checks: the stub of this name pops as the other
** convention would (nothing for __stdcall, its arguments for cdecl). */
void plantConventionFault(const std::string& name);

/* ---- calls into the guest ----------------------------------------------- */

uint32_t callGuest(const std::string& name, uint32_t function, Convention convention,
                   const std::vector<uint32_t>& args);

/* From a stub: end the guest's run there (a program calling exit); the
** callGuest running returns at once, unchecked, and guestStopped() says
** so until the next call. */
void stopGuest();
bool guestStopped();

/* End the process with a message about the 32-bit code, after the prefix,
** and the status (by default "tarvex-host: 32-bit module: " and 1). */
[[noreturn]] void fail(const std::string& what);
void setFailurePrefix(const std::string& prefix, int status = 1);

/* An address or size as the failures show it ("0x0040A1F0"). */
std::string hex(uint32_t v);

/* The thread's last-error value (kept in the thread block, as Windows
** does). */
void setLastError(uint32_t code);
uint32_t lastError();

/* ---- the PE image (pe.cpp) ---------------------------------------------------- */

struct Image {
  std::string path;        /* native path of the file */
  uint32_t base = 0;
  uint32_t size = 0;
  uint32_t entry = 0;      /* 0 for none */
  std::vector<uint32_t> tlsCallbacks;
  std::vector<std::pair<std::string, uint32_t>> exports; /* name, address */
};

/* Resolves an import to a guest address; 0 when this host lacks it. */
using ImportResolver = std::function<uint32_t(const std::string& dll, const std::string& name)>;

enum class ImageKind : uint8_t { Dll, Exe };

/* Map, relocate and bind the image at path; the TLS block is set up.  Every
** import this host lacks is named in the failure.  A DLL, and an EXE that
** has relocations, is loaded at kImageBase, away from its preferred base;
** an EXE without them at its preferred base. */
Image loadImage(const std::string& path, const ImportResolver& resolve,
                ImageKind kind = ImageKind::Dll);
/* The export names of a PE file for i386, without loading it; false when
** the file is no such DLL. */
bool peExportNames(const std::string& path, std::vector<std::string>& names);
uint32_t imageExport(const Image& image, const std::string& name);
/* Where the loaded image lies and where it was linked to lie, so that the
** failures name its code addresses as the linker placed them (the loader
** calls it). */
void noteImage(uint32_t base, uint32_t preferredBase, uint32_t size);

}  // namespace w32
