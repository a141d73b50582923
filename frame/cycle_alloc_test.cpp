/*
** cycle_alloc_test.cpp: a cycle runs inside the simulator's own loop and
** must not touch the heap.
**
** This binary counts the C library's allocation calls by defining malloc,
** calloc and realloc itself (handing each on to the C library's own entry),
** so that a cycle can be checked for any allocation, including ones made on
** the module's behalf by the C and C++ runtimes.  Where the allocator is
** already replaced (the sanitizers) or the C library is not glibc, the test
** is skipped.
*/
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "config/valuedefs.h"
#include "host/layout.h"
#include "tests/testkit.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_ALLOCATOR_REPLACED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVX_ALLOCATOR_REPLACED 1
#endif
#if defined(__GLIBC__) && !defined(TVX_ALLOCATOR_REPLACED)
#define TVX_COUNT_ALLOCATIONS 1
#endif

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

#ifdef TVX_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
  if (counting) allocations++;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  if (counting) allocations++;
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  if (counting) allocations++;
  return __libc_realloc(p, size);
}
}
#endif

namespace {

/* Every simulator variable set, the identity texts (given by address) to a
** text of their own. */
void setAllVariables(tvxtest::TestHost& host, double scale) {
  static const char ident[] = "KXYZ";
  for (uint32_t token = 1; token < 862; token++) host.setSim(token, token * scale);
  for (uint32_t token : {19u, 47u, 56u}) {
    host.setSimRaw(token, reinterpret_cast<uintptr_t>(ident + (scale > 2 ? 1 : 0)));
  }
}

/* Allocations made by n cycles. */
long allocationsOf(tvxtest::TestHost& host, int n) {
  allocations = 0;
  counting = true;
  host.cycle(n);
  counting = false;
  return allocations;
}

TEST(CycleAllocations, NoneInAnyKindOfCycle) {
#ifndef TVX_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocation calls cannot be counted in this build";
#else
  allocations = 0;
  counting = true;
  std::string probe(200, 'x');         /* the count itself must work */
  counting = false;
  ASSERT_GT(allocations, 0) << probe;

  tvxtest::TestHost host;
  /* No card: the fake card records calls in containers of its own, which
  ** would count here.  The module's sends end in flushOutput either way. */
  host.cardPresent = false;
  host.writeConfig("[Default]\r\nSets=ALL\r\nLog=1\r\nLogVMCP=1\r\nVMCP=1\r\n"
                   "KOVREL_READ_0=40,D10,3000\r\n");
  setAllVariables(host, 1.25);
  host.start();

  EXPECT_EQ(allocationsOf(host, 1), 0) << "the full pass, every value logged";
  EXPECT_EQ(allocationsOf(host, 20), 0) << "steady cycles, the first-set milestone";
  setAllVariables(host, 2.5);
  host.setOffsetWord(tvx::kOffsetVmcpMode, 1);
  EXPECT_EQ(allocationsOf(host, 1), 0) << "every value changed, Varnel MCP mode on";
#endif
}

}  // namespace
