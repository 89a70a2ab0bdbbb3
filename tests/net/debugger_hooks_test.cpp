// The remote debugger's hooks in a runner whose debugger server is never
// started: nothing waits for a debugger, and the tags of a run stop at the
// limit with one line.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/debugger_hooks.h"
#include "tests/common/loader_fixture.h"

namespace {

using DebuggerHooks = LoaderTest;

TEST_F(DebuggerHooks, NothingWaitsForADebuggerThatCannotConnect) {
    Debug_InitRemoteInterface();
    Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
    // Nothing could resume the game, so the wait never starts.
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(Debugger.paused);
}

TEST_F(DebuggerHooks, TagsStopAtTheLimitWithOneLine) {
    for (int i = 0; i < DEBUG_MAX_TAGS; ++i) Debug_AddTag(1, "tag");
    EXPECT_EQ(Log().find("Tag name array"), std::string::npos);
    Debug_AddTag(2, "the 4097th");
    Debug_AddTag(2, "and another");
    EXPECT_EQ(CountLines("Tag name array exceeds max length of 4096 per frame (reduce calls to "
                         "debug_event)"),
              1);
    EXPECT_EQ(Debugger.tags.size(), static_cast<size_t>(DEBUG_MAX_TAGS));
    EXPECT_EQ(Debugger.tags.back().text, "tag");
}

TEST_F(DebuggerHooks, ATagKeepsItsKindAndAtMost511Bytes) {
    Debug_AddTag(4, std::string(600, 'x').c_str());
    ASSERT_EQ(Debugger.tags.size(), 1u);
    EXPECT_EQ(Debugger.tags[0].kind, 4);
    EXPECT_EQ(Debugger.tags[0].text.size(), static_cast<size_t>(DEBUG_TAG_TEXT));
}

}  // namespace
