/*
** main.cpp: tarvex-check, the configuration check (see check.h).
*/
#include <cstdio>

#include "tools/check/check.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tvxcheck::checkMain(args, stdout, stderr);
}
