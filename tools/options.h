/*
** options.h: the command-line walk of the tools and the emulated
** programs (tarvex-check, tarvex-card, tarvex-reference, tarvex-host,
** tarvex-demo).  Header only, so that the emulated programs take it
** without linking the tools' library.
**
** Each program keeps its own options, messages and exit statuses: the
** walk only decides, argument by argument, whether it is an option, the
** value of the one before, or an operand, and stops at the first error.
*/
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tvxtools {

/* After an option or an operand: go on, or end the walk there (--help and
** --version end it before later arguments are judged). */
enum class Next { Go, Stop };

struct Option {
  const char* name;                 /* "--dir" */
  const char* alias = nullptr;      /* "-h", or none */
  bool takesValue = false;
  /* Takes the option's value ("" for one without); an error in *error
  ** ends the walk with it. */
  std::function<Next(const std::string& value, std::string* error)> take;
  /* The error for a missing value; none: "NAME needs a value", with the
  ** name as typed. */
  const char* missing = nullptr;
};

struct CommandLine {
  std::vector<Option> options;
  /* An argument that is no option; an error in *error ends the walk. */
  std::function<Next(const std::string& operand, std::string* error)> operand;
  bool dashDashEndsOptions = false;   /* "--" makes the rest operands */
  bool emptyValueIsMissing = false;   /* "--dir ''" is a missing value */
  bool negativeNumbersAreOperands = false;   /* "-5" is an operand */
};

/* Walks args (without the program's name) in order: "" or the first error.
** An argument of "-" and more is an option; "-" alone and "" are operands.
** An option not in the table is the error "unknown option ARG". */
inline std::string parseCommandLine(const std::vector<std::string>& args, const CommandLine& line) {
  bool optionsEnded = false;
  std::string error;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    bool option = !optionsEnded && a.size() > 1 && a[0] == '-' &&
                  !(line.negativeNumbersAreOperands && a[1] >= '0' && a[1] <= '9');
    Next next = Next::Go;
    if (!option) {
      next = line.operand(a, &error);
    } else if (a == "--" && line.dashDashEndsOptions) {
      optionsEnded = true;
    } else {
      const Option* found = nullptr;
      for (const Option& o : line.options) {
        if (a == o.name || (o.alias && a == o.alias)) found = &o;
      }
      if (!found) return "unknown option " + a;
      std::string value;
      if (found->takesValue) {
        if (i + 1 >= args.size() || (line.emptyValueIsMissing && args[i + 1].empty())) {
          return found->missing ? found->missing : a + " needs a value";
        }
        value = args[++i];
      }
      next = found->take(value, &error);
    }
    if (!error.empty() || next == Next::Stop) return error;
  }
  return "";
}

/* An option that stores its value in *to. */
inline Option valueOption(const char* name, std::string* to) {
  return {name, nullptr, true, [to](const std::string& value, std::string*) {
            *to = value;
            return Next::Go;
          }};
}

/* An option that sets *to and, with then Stop, ends the walk. */
inline Option flagOption(const char* name, const char* alias, bool* to, Next then = Next::Go) {
  return {name, alias, false, [to, then](const std::string&, std::string*) {
            *to = true;
            return then;
          }};
}

/* The one operand a program takes, into *to; another is the error
** tooMany (an empty operand leaves room for the next). */
inline std::function<Next(const std::string&, std::string*)> soleOperand(std::string* to,
                                                                        const char* tooMany) {
  return [to, tooMany](const std::string& operand, std::string* error) {
    if (to->empty()) {
      *to = operand;
    } else {
      *error = tooMany;
    }
    return Next::Go;
  };
}

/* The arguments of main without the program's name. */
inline std::vector<std::string> argumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tvxtools
