/*
** cli.cpp: the command line of tarvex-check.
**
**   tarvex-check [--quiet] CONFIG-FILE "AIRCRAFT TITLE"
**   tarvex-check [--quiet] --title-from-log LOG-FILE CONFIG-FILE
**   tarvex-check [--quiet] --all-sections CONFIG-FILE
**
** Exit status 0 when the configuration is clean, 1 when the check found a
** problem, 2 for a usage error or a file that cannot be opened.
*/
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "frame/module.h"
#include "tools/check/check.h"
#include "tools/options.h"
#include "tools/paths.h"
#include "tools/version.h"

namespace tvxcheck {

static const char kUsage[] =
    "usage: tarvex-check [--quiet] CONFIG-FILE \"AIRCRAFT TITLE\"\n"
    "       tarvex-check [--quiet] --title-from-log LOG-FILE CONFIG-FILE\n"
    "       tarvex-check [--quiet] --all-sections CONFIG-FILE\n"
    "\n"
    "Reads CONFIG-FILE with the module's own configuration reader, as the\n"
    "module would for an aircraft of that title, and explains it: which\n"
    "sections are processed and why, what each of their keys does or why it\n"
    "is ignored, the resulting settings and groups, the PH and QP numbers\n"
    "driven, the input assignments and where two of them clash.  The file is\n"
    "never changed.\n"
    "\n"
    "  -q, --quiet               show only the problems\n"
    "  --title-from-log LOG-FILE take the title from the module's log (the\n"
    "                            last line CFG: Current aircraft)\n"
    "  --all-sections            check every aircraft section, each with its\n"
    "                            own name as the title\n"
    "  -h, --help                show this text\n"
    "  --version                 show the version\n"
    "\n"
    "Exit status: 0 clean, 1 problems found, 2 usage error or a file that\n"
    "cannot be opened.\n";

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

bool titleFromLog(const std::string& log, std::string* title) {
  /* The line as the module writes it, without the line end before it:
  ** the prefix, the title, and the closing quote and line end. */
  const std::string line = tvx::kAircraftLogLine + 2;
  const size_t hole = line.find("%s");
  const std::string prefix = line.substr(0, hole);
  const std::string closing = line.substr(hole + 2);
  size_t at = log.rfind(prefix);
  while (at != std::string::npos && at > 0 && log[at - 1] != '\n') {
    at = log.rfind(prefix, at - 1);
  }
  if (at == std::string::npos) return false;
  size_t start = at + prefix.size();
  size_t eol = log.find('\n', start);
  std::string rest = log.substr(start, eol == std::string::npos ? std::string::npos : eol + 1 - start);
  /* A title may hold quotes itself: the closing one is the last. */
  if (rest.size() < closing.size() || rest.compare(rest.size() - closing.size(), closing.size(), closing) != 0) {
    return false;
  }
  *title = rest.substr(0, rest.size() - closing.size());
  return true;
}

struct Command {
  ReportOptions options;
  std::vector<std::string> operands;
  std::string logFile;
  bool allSections = false;
  bool version = false;
};

/* Options and operands; a non-empty usage error ends the command. */
static std::string parseArguments(const std::vector<std::string>& args, Command* c, bool* help) {
  using tvxtools::flagOption;
  using tvxtools::Next;
  tvxtools::CommandLine line;
  line.dashDashEndsOptions = true;
  line.options = {flagOption("--quiet", "-q", &c->options.quiet),
                  flagOption("--all-sections", nullptr, &c->allSections),
                  {"--title-from-log", nullptr, true,
                   [c](const std::string& v, std::string*) {
                     c->logFile = v;
                     return Next::Go;
                   },
                   "--title-from-log needs the log file"},
                  flagOption("--help", "-h", help, Next::Stop),
                  flagOption("--version", nullptr, &c->version, Next::Stop)};
  line.operand = [c](const std::string& a, std::string*) {
    c->operands.push_back(a);
    return Next::Go;
  };
  std::string error = tvxtools::parseCommandLine(args, line);
  if (!error.empty() || *help || c->version) return error;
  size_t wanted = c->allSections || !c->logFile.empty() ? 1 : 2;
  if (c->allSections && !c->logFile.empty()) return "--all-sections and --title-from-log exclude each other";
  if (c->operands.size() < wanted) {
    return wanted == 2 ? "a configuration file and an aircraft title are needed"
                       : "a configuration file is needed";
  }
  if (c->operands.size() > wanted) {
    return wanted == 2 ? "too many arguments (quote a title that has blanks)"
                       : "too many arguments: the title comes from the option";
  }
  return "";
}

/* Only a regular file: a pipe of the name would never end, and a folder
** reads as nothing.  False with the reason in *why. */
static bool readWhole(const std::string& path, std::string* text, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

/* A file the user named, made full before anything reads it. */
struct Named {
  std::string typed;
  std::string full;
};

/* Every name is made full first: on Windows a name without a folder would
** otherwise be looked up in the Windows folder by the profile functions. */
static bool makeFull(const char* what, const std::string& typed, Named* named, std::FILE* err) {
  std::string why;
  named->typed = typed;
  if (tvxtools::fullPath(typed, &named->full, &why)) return true;
  std::fprintf(err, "tarvex-check: cannot open the %s \"%s\": %s\n", what, printable(typed).c_str(),
               why.c_str());
  return false;
}

/* One check and its report; -1 when the file cannot be used. */
static int checkOne(const Named& config, const std::string& title, const ReportOptions& options,
                    std::FILE* out, std::FILE* err) {
  CheckResult result;
  std::string error;
  if (collectCheck(config.full, config.typed, title, &result, &error) != 0) {
    std::fprintf(err, "tarvex-check: %s\n", printable(error).c_str());
    return -1;
  }
  writeReport(result, options, out);
  return result.problems;
}

static int checkAllSections(const Command& c, const Named& config, std::FILE* out, std::FILE* err) {
  std::vector<std::string> titles = aircraftSectionNames(config.full);
  /* Without aircraft sections every aircraft gets [All] and [Default]. */
  if (titles.empty()) titles.push_back("");
  int unclean = 0;
  for (size_t i = 0; i < titles.size(); i++) {
    if (i) std::fputs("\n", out);
    int problems = checkOne(config, titles[i], c.options, out, err);
    if (problems < 0) return kExitUsage;
    unclean += problems ? 1 : 0;
  }
  std::fprintf(out, "\nAll sections: %d of %d aircraft titles checked %s problems.\n", unclean,
               static_cast<int>(titles.size()), unclean == 1 ? "has" : "have");
  return unclean ? kExitIgnored : kExitClean;
}

int checkMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Command c;
  bool help = false;
  std::string usage = parseArguments(args, &c, &help);
  if (help) {
    std::fputs(kUsage, out);
    return kExitClean;
  }
  if (c.version) {
    std::fprintf(out, "tarvex-check %s\n", TVX_VERSION);
    return kExitClean;
  }
  if (!usage.empty()) {
    std::fprintf(err, "tarvex-check: %s\n%s", usage.c_str(), kShortUsage);
    return kExitUsage;
  }
  c.options.colour = wantColour(out);
  Named config;
  if (!makeFull("configuration file", c.operands[0], &config, err)) return kExitUsage;
  if (c.allSections) return checkAllSections(c, config, out, err);
  std::string title;
  if (!c.logFile.empty()) {
    std::string log;
    Named logFile;
    if (!makeFull("log file", c.logFile, &logFile, err)) return kExitUsage;
    std::string why;
    if (!readWhole(logFile.full, &log, &why)) {
      std::fprintf(err, "tarvex-check: cannot open the log file \"%s\": %s\n", printable(c.logFile).c_str(),
                   why.c_str());
      return kExitUsage;
    }
    if (!titleFromLog(log, &title)) {
      std::fprintf(err,
                   "tarvex-check: the log file \"%s\" names no aircraft: it has no line "
                   "CFG: Current aircraft (the module writes one at every start and aircraft change)\n",
                   c.logFile.c_str());
      return kExitUsage;
    }
  } else {
    title = c.operands[1];
  }
  int problems = checkOne(config, title, c.options, out, err);
  if (problems < 0) return kExitUsage;
  return problems ? kExitIgnored : kExitClean;
}

}  // namespace tvxcheck
