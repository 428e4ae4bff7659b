/*
 * Checks choose_profile, which picks a profile name from the program's argument list, against a
 * parameterised table. It looks at the value after the first argument that is exactly "--profile",
 * counting the first argument too. In this table that value is used only when it is qa-a, qa-b,
 * dev-a or dev-b. Any other value, a missing one, "--profile=…" or "--PROFILE" gives "default",
 * and later flags are never consulted.
 */
#include <gtest/gtest.h>

#include "core/profile.hpp"

namespace lumoth {
namespace {

struct ProfileCase {
  std::vector<std::string> args;
  std::string profile;
};

// Each ProfileCase becomes its own test instance through GetParam.
class ProfileChoice : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileChoice, PicksOnlyTheValueAfterTheFirstFlag) {
  EXPECT_EQ(choose_profile(GetParam().args), GetParam().profile);
}

// For {"lumoth", "--profile", "prod", "--profile", "qa-a"}, the first flag's value "prod" is not
// accepted and the later "qa-a" is not looked at, so the result is "default".
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileChoice,
    testing::Values(ProfileCase{{"lumoth"}, "default"}, ProfileCase{{}, "default"},
                    ProfileCase{{"lumoth", "--profile", "qa-b"}, "qa-b"},
                    ProfileCase{{"lumoth", "--profile", "qa-a"}, "qa-a"},
                    ProfileCase{{"lumoth", "--profile", "dev-a"}, "dev-a"},
                    ProfileCase{{"lumoth", "--profile", "dev-b"}, "dev-b"},
                    ProfileCase{{"lumoth", "--profile"}, "default"},
                    ProfileCase{{"lumoth", "--profile", "prod", "--profile", "qa-a"}, "default"},
                    ProfileCase{{"lumoth", "--profile", "--profile", "qa-a"}, "default"},
                    ProfileCase{{"lumoth", "--profile", "QA-A", "qa-a"}, "default"},
                    ProfileCase{{"lumoth", "--profile", "dev-a", "--profile", "qa-b"}, "dev-a"},
                    ProfileCase{{"lumoth", "--profile=qa-a"}, "default"},
                    ProfileCase{{"lumoth", "--PROFILE", "qa-a"}, "default"},
                    ProfileCase{{"--profile", "qa-a"}, "qa-a"}, // the program's own path counts too
                    ProfileCase{{"lumoth", "x", "--profile", "dev-b"}, "dev-b"}));

} // namespace
} // namespace lumoth
