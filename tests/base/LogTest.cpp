/*
 * Checks the once-per-key filter and the nesting of log captures, both of which rest on state
 * shared by the whole process.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, OnceLogsTheFirstTimeOnlyUntilReset)
{
    // A key already used by an earlier test in this process would make the first logOnce return
    // false.
    eng::resetLogOnce();
    eng::LogCapture capture;
    EXPECT_TRUE(eng::logOnce("map", eng::LogLevel::Warn, "bad map"));
    EXPECT_FALSE(eng::logOnce("map", eng::LogLevel::Warn, "bad map"));
    // The key decides, not the text, so two of the three calls reach the capture.
    EXPECT_TRUE(eng::logOnce("other", eng::LogLevel::Warn, "bad map"));
    EXPECT_EQ(capture.count("bad map"), 2);
    eng::resetLogOnce();
    EXPECT_TRUE(eng::logOnce("map", eng::LogLevel::Warn, "bad map"));
}

TEST(Log, CaptureSeesEveryLevelAndRestoresTheSink)
{
    {
        eng::LogCapture outer;
        {
            eng::LogCapture inner;
            eng::logDebug("quiet detail");
            eng::logError("loud");
            ASSERT_EQ(inner.lines().size(), 2u);
            EXPECT_EQ(inner.lines()[0].first, eng::LogLevel::Debug);
        }
        // The inner capture has ended, so the sink is the outer one again.
        eng::logInfo("after");
        EXPECT_EQ(outer.count("after"), 1);
        EXPECT_EQ(outer.count("loud"), 0);
    }
}

} // namespace
