/*
 * Checks two support helpers: one that turns "#" into line breaks inside the caller's buffer, with
 * a result that depends on a global header flag, and one that copies an environment variable. The
 * flag outlives a test, so the hash test sets it to false again at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/support_various.h"

namespace {

struct HashCase {
    const char* in;
    const char* oldRule;
    // Counts are in characters, not bytes: é#é takes five bytes but counts 3. The older rule
    // counts the text as it stands after rewriting.
    int oldCount;
    int newCount;  // the newer rule only counts
};

TEST(SupportConvertHashNewlines, OldRuleRewritesNewerRuleKeeps) {
    const HashCase cases[] = {
        {"a#b", "a\rb", 3, 3},
        {"a\\#b", "a#b", 3, 4},
        {"\\##", "#\r", 2, 3},   // a "#" after an escaped one breaks the line again
        {"\\\\#", "\\#", 2, 3},  // only the backslash right before "#" escapes it
        {"x\\", "x\\", 2, 2},    // a trailing backslash stays
        {"\xc3\xa9#\xc3\xa9", "\xc3\xa9\r\xc3\xa9", 3, 3},
        {"", "", 0, 0},
    };
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        Header_SetSecondGeneration(false);
        EXPECT_EQ(Support_ConvertHashNewlines(text.data()), c.oldCount);
        EXPECT_STREQ(text.c_str(), c.oldRule);

        // The older rule has rewritten the buffer in place, so the newer one needs the input
        // afresh.
        text = c.in;
        Header_SetSecondGeneration(true);
        EXPECT_EQ(Support_ConvertHashNewlines(text.data()), c.newCount);
        EXPECT_STREQ(text.c_str(), c.in);
    }
    Header_SetSecondGeneration(false);
    EXPECT_EQ(Support_ConvertHashNewlines(nullptr), 0);
    Header_SetSecondGeneration(true);
    EXPECT_EQ(Support_ConvertHashNewlines(nullptr), 0);
    Header_SetSecondGeneration(false);
}

TEST(SupportGetEnv, CopiesTheValueOrGivesNull) {
    setenv("VT_SUPPORT_GETENV_TEST", "mapping,one", 1);
    char* value = Support_GetEnv("VT_SUPPORT_GETENV_TEST");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "mapping,one");
    // The result is a copy, which the caller must free with VT_FREE.
    EXPECT_NE(value, getenv("VT_SUPPORT_GETENV_TEST"));
    VT_FREE(value);

    unsetenv("VT_SUPPORT_GETENV_TEST");
    EXPECT_EQ(Support_GetEnv("VT_SUPPORT_GETENV_TEST"), nullptr);
    EXPECT_EQ(Support_GetEnv(nullptr), nullptr);
}

}  // namespace
