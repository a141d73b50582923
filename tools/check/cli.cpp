/*
** cli.cpp: the command line of tarvex-check.
**
**   tarvex-check [--quiet] CONFIG-FILE "AIRCRAFT TITLE"
**
** Exit status 0 when every key of the processed sections is used, 1 when
** any is ignored or only partly used, 2 for a usage error or a file that
** cannot be opened.
*/
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "tools/check/check.h"

namespace tvxcheck {

static const char kUsage[] =
    "usage: tarvex-check [--quiet] CONFIG-FILE \"AIRCRAFT TITLE\"\n"
    "\n"
    "Reads CONFIG-FILE with the module's own configuration reader, as the\n"
    "module would for an aircraft of that title, and explains it: which\n"
    "sections are processed and why, what each of their keys does or why it\n"
    "is ignored, the resulting settings and groups, the PH and QP numbers\n"
    "driven and the input assignments.  The file is never changed.\n"
    "\n"
    "  -q, --quiet   show only the problems\n"
    "  -h, --help    show this text\n"
    "\n"
    "Exit status: 0 clean, 1 some keys are ignored, 2 usage error or the\n"
    "file cannot be opened.\n";

static const char kShortUsage[] =
    "usage: tarvex-check [--quiet] CONFIG-FILE \"AIRCRAFT TITLE\" (--help for more)\n";

/* Colour only for a terminal, and never when NO_COLOR is set. */
static bool wantColour(std::FILE* out) {
#ifdef _WIN32
  (void)out;
  return false;
#else
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(fileno(out)) && !(noColour && noColour[0]);
#endif
}

int checkMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  ReportOptions options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string& a : args) {
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      operands.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "-q" || a == "--quiet") {
      options.quiet = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return kExitClean;
    } else {
      std::fprintf(err, "tarvex-check: unknown option %s\n%s", a.c_str(), kShortUsage);
      return kExitUsage;
    }
  }
  if (operands.size() != 2) {
    std::fprintf(err, "tarvex-check: %s\n%s",
                 operands.size() < 2 ? "a configuration file and an aircraft title are needed"
                                     : "too many arguments (quote a title that has blanks)",
                 kShortUsage);
    return kExitUsage;
  }
  CheckResult result;
  std::string error;
  if (collectCheck(operands[0], operands[1], &result, &error) != 0) {
    std::fprintf(err, "tarvex-check: %s\n", error.c_str());
    return kExitUsage;
  }
  options.colour = wantColour(out);
  writeReport(result, options, out);
  return result.problems ? kExitIgnored : kExitClean;
}

}  // namespace tvxcheck
