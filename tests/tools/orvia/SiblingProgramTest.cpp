// The environment the front end hands to the programs behind it: the heap
// tunables are added once, after everything the caller had, and tunables
// the caller set are not touched.
#include "tools/orvia/SiblingProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

std::vector<std::string> Strings(const std::vector<char*>& env)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < env.size(); ++i)
        out.emplace_back(env[i]);
    return out;
}

const std::string kTunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4194304";

} // namespace

TEST(SiblingProgramTest, EnvironmentGainsTheHeapTunablesUnlessTheCallerSetItsOwn)
{
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, {kTunables}},
        {{"HOME=/h", "PATH=/bin"}, {"HOME=/h", "PATH=/bin", kTunables}},
        {{"GLIBC_TUNABLES=glibc.malloc.check=3", "HOME=/h"}, {"GLIBC_TUNABLES=glibc.malloc.check=3", "HOME=/h"}},
        {{"HOME=/h", "GLIBC_TUNABLES="}, {"HOME=/h", "GLIBC_TUNABLES="}},
        // A name that only begins alike is another variable.
        {{"GLIBC_TUNABLESX=1"}, {"GLIBC_TUNABLESX=1", kTunables}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.given;
        std::vector<char*> env;
        for (std::string& s : storage)
            env.push_back(s.data());
        env.push_back(nullptr);
        const std::vector<char*> out = SiblingEnvironment(env.data());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), nullptr);
        EXPECT_EQ(Strings(out), c.expected) << (c.given.empty() ? "(empty)" : c.given.front());
        // The caller's own strings are passed on, not copies.
        for (size_t i = 0; i < storage.size(); ++i)
            EXPECT_EQ(out[i], env[i]);
    }
    EXPECT_EQ(Strings(SiblingEnvironment(nullptr)), std::vector<std::string>{kTunables});
}

}  // namespace ORVIA_UNITY_ID
