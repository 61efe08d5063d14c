// How many helper threads Mesa's software renderer is given: its default,
// the number LP_NUM_THREADS names, and a limit the program sets only where
// the user named none.
#include "platform/gl/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace plat::gl;

// LP_NUM_THREADS for the test's span, its value put back at the end.
class RendererThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* value = std::getenv("LP_NUM_THREADS"))
            previous = value;
        ::unsetenv("LP_NUM_THREADS");
    }
    void TearDown() override
    {
        if (previous)
            ::setenv("LP_NUM_THREADS", previous->c_str(), 1);
        else
            ::unsetenv("LP_NUM_THREADS");
    }
    static std::string named()
    {
        const char* value = std::getenv("LP_NUM_THREADS");
        return value ? value : "(none)";
    }
    std::optional<std::string> previous;
};

TEST_F(RendererThreads, theDefaultIsOnePerProcessorUpToSixteenAndTheEnvironmentsNumberComesFirst)
{
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(softwareRendererThreads(), processors > 1 ? std::min(processors, 16) : 0);
    EXPECT_FALSE(softwareRendererThreadsChosen());
    for (const auto& [value, threads] : {std::pair<const char*, int>{"0", 0}, {"3", 3}, {"16", 16}, {"40", 16}}) {
        ::setenv("LP_NUM_THREADS", value, 1);
        EXPECT_EQ(softwareRendererThreads(), threads) << value;
        EXPECT_TRUE(softwareRendererThreadsChosen()) << value;
    }
}

// The program lowers the default to what its address space leaves room
// for; a number the user named stays, and a limit above the default names
// none.
TEST_F(RendererThreads, aLimitLowersOnlyTheDefault)
{
    const int byDefault = softwareRendererThreads();
    limitSoftwareRendererThreads(byDefault + 1);
    EXPECT_EQ(named(), "(none)");
    limitSoftwareRendererThreads(-1);
    EXPECT_EQ(named(), byDefault > 0 ? "0" : "(none)");
    EXPECT_EQ(softwareRendererThreads(), 0);

    ::unsetenv("LP_NUM_THREADS");
    if (byDefault > 1) {
        limitSoftwareRendererThreads(1);
        EXPECT_EQ(named(), "1");
        EXPECT_EQ(softwareRendererThreads(), 1);
    }
    ::setenv("LP_NUM_THREADS", "5", 1);
    limitSoftwareRendererThreads(0);
    EXPECT_EQ(named(), "5");
}

} // namespace
