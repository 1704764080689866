// The application object started as separate programs (ShellInstanceHelper.cpp).
#include "tests/shell/ChildProcess.h"
#include "tests/shell/ShellTestEnv.h"

#include <gtest/gtest.h>

using tarvo_test::ChildProcess;

namespace {
const std::string kHelper = SHELL_INSTANCE_HELPER;
}

// The helper's first instance prints "ready"; a later start prints "exit:second" and hands its
// argument to the first, which prints "start:" and that text. The first stays up until its input
// is closed, then prints "exit:first".
TEST(SingleInstanceProcess, SecondStartHandsOverItsQuotedArgumentWithoutQuotes)
{
    tarvo_test::ShellEnv env;
    ChildProcess first(kHelper, {});
    ASSERT_EQ(first.ReadLine(), "ready");

    ChildProcess second(kHelper, {"\"abc\""});
    EXPECT_EQ(second.ReadLine(), "exit:second");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "start:abc");

    // The same hand-over with no argument: the first instance still reports a start, with empty
    // text after the colon.
    ChildProcess bare(kHelper, {});
    EXPECT_EQ(bare.ReadLine(), "exit:second");
    EXPECT_EQ(first.ReadLine(), "start:") << "no text, but the window is raised";

    first.CloseInput();
    EXPECT_EQ(first.ReadLine(), "exit:first");
    EXPECT_EQ(first.Wait(), 0);
}

TEST(SingleInstanceProcess, KilledFirstInstanceDoesNotBlockTheNextStart)
{
    tarvo_test::ShellEnv env;
    {
        ChildProcess crashed(kHelper, {});
        ASSERT_EQ(crashed.ReadLine(), "ready");
        crashed.Kill(); // SIGKILL: no shutdown runs, the socket file stays behind
    }
    // The socket file the killed process left behind must not make this start act as a second
    // instance.
    ChildProcess next(kHelper, {});
    ASSERT_EQ(next.ReadLine(), "ready");
    ChildProcess second(kHelper, {"x"});
    EXPECT_EQ(second.ReadLine(), "exit:second");
    EXPECT_EQ(next.ReadLine(), "start:x");
}

TEST(SingleInstanceProcess, TwoBrandsRunSideBySide)
{
    tarvo_test::ShellEnv env("demo");
    ChildProcess demo(kHelper, {});
    ASSERT_EQ(demo.ReadLine(), "ready");

    tarvo_test::TempDir otherApp;
    tarvo_test::ShellEnv::WriteAppConfig(otherApp.Path(), "other", "1");
    // Children take the environment when they are spawned, so only those started after this Set
    // read the other brand's appconfig.ini.
    env.env.Set("TARVO_APP_DIR", otherApp.Path());
    ChildProcess other(kHelper, {});
    EXPECT_EQ(other.ReadLine(), "ready") << "another brand is a first instance of its own";

    // Started under the other brand's config, so the hand-over reaches "other" and never reaches
    // "demo".
    ChildProcess toOther(kHelper, {"\"for other\""});
    EXPECT_EQ(toOther.ReadLine(), "exit:second");
    EXPECT_EQ(other.ReadLine(), "start:for other");
    demo.CloseInput();
    EXPECT_EQ(demo.ReadLine(), "exit:first") << "the demo instance got nothing";
}
