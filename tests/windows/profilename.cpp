/*
** profilename.cpp: which file the private-profile functions read for each
** name given: "NAME: VALUE" for the key "file" of the section "where".
**
** Windows takes a name without a folder as a file of the Windows folder,
** not of the current one; a name with a folder part is relative to the
** current folder.  tests/windows/profilename.sh runs this under Wine and
** in the 32-bit machine of tarvex-run-win32 with a file of the same name
** in each folder.
*/
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    char value[256];
    GetPrivateProfileStringA("where", "file", "", value, sizeof value, argv[i]);
    std::printf("%s: %s\n", argv[i], value[0] ? value : "(no answer)");
  }
  return 0;
}
