/*
** main.cpp: tarvex-card, the bring-up tool (see card.h).
*/
#include <cstdio>

#include "tools/card/card.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tvxcard::cardMain(args, stdout, stderr);
}
