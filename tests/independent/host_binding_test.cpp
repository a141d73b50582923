/*
** The host functions are bound by the host module's soname.  This file is
** built into two programs: one whose host library is the second edition,
** KOVRES.so, where the module must bind and call all four functions, and
** one whose host library carries a soname the module does not know,
** where it must call none of them and still run (the panel table and the
** data areas come with the host block, not with the host module).
*/
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if INDEP_HOST_BOUND
#define HOST_EDITION IndependentSecondEditionHost
#else
#define HOST_EDITION IndependentUnknownHost
#endif

namespace indep {
namespace {

TEST(HOST_EDITION, HostFunctionsCalledOnlyWhenBoundByName) {
  RunOptions options;
  options.world.setDouble(61, 61.0);
  ModuleRun run = runModule("[All]\nLog=1\nSets=NONE\nAIRSPEED=1\nRESEND=5\n"
                            "AP_ALT_VAR_SET_ENGLISH=X1\nKOVREL_WRITE_1=Y1,2,0D0C\n"
                            "KOVREL_READ_0=45,2,0BC8\n",
                            [](Session &s) {
                              s.joystick(1, 0);
                              s.start();
                              s.cycle(2);
                              s.mark("settled");
                              s.axis(1, 0, 100);
                              s.axis(1, 1, 200);
                              s.buttons(0, 1u << 5);
                              s.cycle();
                              s.mark("moved");
                              s.stop();
                            },
                            options);
  ASSERT_TRUE(run.exitedCleanly());
  EXPECT_EQ(run.calls("REG"), std::vector<std::string>{"REG 61"});
  std::vector<std::string> messages = run.messages(101, "", "settled");
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 3),
            (std::vector<std::string>{"QP 100", "QP 103", "PH 10 61 0 61 0"}));
  EXPECT_EQ(splitLines(run.log).back(), "********* TARVEX Log file closed *********");
#if INDEP_HOST_BOUND
  EXPECT_EQ(run.calls("READ", "", "settled").size(), 2u);
  EXPECT_EQ(run.calls("BUTTONS", "settled", "moved").size(), 1u);
  EXPECT_EQ(run.calls("SEND", "settled", "moved"), std::vector<std::string>{"SEND 1024C 100 0"});
  EXPECT_EQ(run.calls("WRITE", "settled", "moved"), std::vector<std::string>{"WRITE 0D0C 2 C8 00"});
  EXPECT_EQ(run.messages(101, "settled", "moved").front(), "PH 0 255 0 0 0");
#else
  for (const char *call : {"READ", "BUTTONS", "SEND", "WRITE"})
    EXPECT_EQ(run.calls(call), std::vector<std::string>{}) << call;
  /* No button scan, so no Resend. */
  for (const std::string &m : run.messages(101, "settled", "moved")) EXPECT_NE(m.rfind("PH 0 ", 0), 0u) << m;
#endif
}

} // namespace
} // namespace indep
