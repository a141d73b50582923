#include <gtest/gtest.h>
#include "tests/testkit.h"
TEST(Smoke, HostBuilds) { tvxtest::TestHost h; EXPECT_FALSE(h.dir.empty()); }
