/*
** profilename.cpp: which file the private-profile functions read for each
** name given: "NAME: VALUE (FULL PATH)", VALUE that of the key "file" of
** the section "where", FULL PATH what GetFullPathNameA makes of the name.
**
** Windows takes a name without a folder as a file of the Windows folder,
** not of the current one; a name with a folder part is relative to the
** current folder, as every other name of a file is (the full path).  tests/windows/profilename.sh runs this under Wine and
** in the 32-bit machine of tarvex-run-win32 with a file of the same name
** in each folder.
*/
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    char value[256];
    GetPrivateProfileStringA("where", "file", "", value, sizeof value, argv[i]);
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(argv[i], sizeof full, full, nullptr);
    std::printf("%s: %s (%s)\n", argv[i], value[0] ? value : "(no answer)",
                n > 0 && n < sizeof full ? full : "no full path");
  }
  return 0;
}
