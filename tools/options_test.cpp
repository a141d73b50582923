/*
** options_test.cpp: the command-line walk of tools/options.h, on the
** rules where the programs differ (each program's own messages are tested
** with the program).
*/
#include "tools/options.h"

#include <gtest/gtest.h>

namespace {

using tvxtools::CommandLine;
using tvxtools::Next;

// Walked collects what one walk leaves behind: the string parseCommandLine returned, what --value
// stored, each operand in the order it came, and whether -f/--flag and --stop set their flags.
struct Walked {
  std::string error;
  std::string value;
  std::vector<std::string> operands;
  bool flag = false;
  bool stopped = false;
};

// Each call builds a fresh CommandLine and Walked, so no case sees the options, operands or flags
// of the one before.
Walked walk(const std::vector<std::string>& args, bool dashDash, bool emptyMissing, bool negatives) {
  Walked w;
  CommandLine line;
  line.dashDashEndsOptions = dashDash;
  line.emptyValueIsMissing = emptyMissing;
  line.negativeNumbersAreOperands = negatives;
  // "--told" takes a value but brings its own missing message, so {"--told"} alone must return
  // "--told needs its own words" and not the default "NAME needs a value".
  line.options = {tvxtools::valueOption("--value", &w.value),
                  tvxtools::flagOption("--flag", "-f", &w.flag),
                  tvxtools::flagOption("--stop", nullptr, &w.stopped, Next::Stop),
                  {"--told", nullptr, true, [](const std::string&, std::string*) { return Next::Go; },
                   "--told needs its own words"}};
  // The operand is recorded even when it sets the error, so {"a", "bad", "-f"} lists "a|bad|" and
  // the walk ends before -f, leaving the flag false.
  line.operand = [&w](const std::string& a, std::string* error) {
    if (a == "bad") *error = "bad operand";
    w.operands.push_back(a);
    return Next::Go;
  };
  w.error = tvxtools::parseCommandLine(args, line);
  return w;
}

TEST(CommandLineWalk, RulesOfEachProgram) {
  struct Case {
    std::vector<std::string> args;
    bool dashDash, emptyMissing, negatives;
    std::string error, value, operands;
    bool flag;
  };
  // With dashDash off, "--" is an ordinary two-character option missing from the table, hence
  // "unknown option --". With it on, every later argument, a second "--" included, is an operand.
  // "-5" is an operand only while negatives is on.
  const Case cases[] = {
      {{"-f", "a", "--value", "v", "b"}, false, false, false, "", "v", "a|b|", true},
      {{"--value"}, false, false, false, "--value needs a value", "", "", false},
      {{"--told"}, false, false, false, "--told needs its own words", "", "", false},
      {{"--value", ""}, false, false, false, "", "", "", false},
      {{"--value", ""}, false, true, false, "--value needs a value", "", "", false},
      {{"--value", "-f"}, false, false, false, "", "-f", "", false},   /* a value is taken as it is */
      {{"-", ""}, false, false, false, "", "", "-||", false},
      {{"--", "-f"}, false, false, false, "unknown option --", "", "", false},
      {{"--", "-f", "--"}, true, false, false, "", "", "-f|--|", false},
      {{"-5"}, false, false, false, "unknown option -5", "", "", false},
      {{"-5", "-x"}, false, false, true, "unknown option -x", "", "-5|", false},
      {{"a", "bad", "-f"}, false, false, false, "bad operand", "", "a|bad|", false},
      {{"--stop", "--nothing", "-f"}, false, false, false, "", "", "", false},
      {{"--nothing", "--stop"}, false, false, false, "unknown option --nothing", "", "", false},
  };
  for (const Case& c : cases) {
    Walked w = walk(c.args, c.dashDash, c.emptyMissing, c.negatives);
    std::string operands;
    // Each operand is followed by "|", so an empty operand still shows: {"-", ""} gives "-||".
    for (const std::string& o : w.operands) operands += o + "|";
    std::string named = c.args.empty() ? "" : c.args[0] + " ...";
    EXPECT_EQ(w.error, c.error) << named;
    EXPECT_EQ(w.value, c.value) << named;
    EXPECT_EQ(operands, c.operands) << named;
    EXPECT_EQ(w.flag, c.flag) << named;
  }
}

TEST(CommandLineWalk, SoleOperandTakesOneAndRefusesTheNext) {
  std::string scenario;
  CommandLine line;
  line.operand = tvxtools::soleOperand(&scenario, "only one");
  // The empty operand is stored, but scenario is still empty afterwards, so "a" fills it.
  EXPECT_EQ(tvxtools::parseCommandLine({"", "a"}, line), "");   /* an empty one leaves room */
  EXPECT_EQ(scenario, "a");
  // scenario already holds "a" from the walk above, so the first operand of this second walk is
  // refused.
  EXPECT_EQ(tvxtools::parseCommandLine({"b"}, line), "only one");
}

}  // namespace
