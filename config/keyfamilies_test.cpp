/*
** keyfamilies_test.cpp: the key families as one set of names.
**
** The reader hands a key to every family that lists its name, the name
** learner keeps one slot per name and the configuration check files a name
** under the first family that lists it: a name in two families would be
** read twice and explained once.  Key names match without regard to case.
*/
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/keyfamilies.h"

namespace {

std::string upper(const char* name) {
  std::string out(name);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

TEST(KeyFamilies, NoNameBelongsToTwoFamiliesOrTwoKeys) {
  std::map<std::string, std::string> owner;   /* upper-case name to its family */
  for (const tvx::KeyFamily& family : tvx::kKeyFamilies) {
    int keys = 0;
    tvx::forEachKey(family, [&](int32_t, const char* name) {
      keys++;
      auto [at, fresh] = owner.emplace(upper(name), family.what);
      EXPECT_TRUE(fresh) << name << " is a " << family.what << " key and a " << at->second << " key";
    });
    EXPECT_GT(keys, 0) << family.what << " lists no key";
  }
}

}  // namespace
