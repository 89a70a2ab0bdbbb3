// The Action family in a loaded game with every family registered: running
// scripts with five arguments, replacing resources from files (the checks
// before the replacement), and opening web pages only for http(s)
// addresses, through the opener and never a shell.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/runtime_error.h"
#include "engine/shell/url_open.h"
#include "tests/common/builtin_call.h"
#include "tests/common/resource_builtins_fixture.h"

namespace {

std::string g_arguments;

// Records its arguments; answers their sum.
RValue* Sum(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    g_arguments.clear();
    double sum = 0;
    // Arguments are joined by single spaces, and missing ones show as the text "undefined", so
    // both count and order can be read from one string.
    for (int i = 0; i < argc; ++i) {
        g_arguments.append(i ? " " : "").append(ResultText(*args[i]));
        sum += args[i]->val;
    }
    *result = RValue::Real(sum);
    return result;
}

// Collects the words of a launch command in order. RecordLaunch appends, so two launches without a
// clear between them would give four entries, not two.
std::vector<std::string> g_launched;
bool g_launchWorks = true;
bool RecordLaunch(const std::vector<std::string>& argv) {
    for (const std::string& a : argv) g_launched.push_back(a);
    return g_launchWorks;
}

// Adds one script and one 4 x 4 sprite before loading, and swaps the opener's launch function so
// that no browser is started.
class ActionInGame : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        script = game.AddScript("scr_sum", Sum);
        sprite = game.file.AddSolidSprite("spr_box", 4, 4, 0, 0, 0);
        LoadGame();
        g_arguments.clear();
        g_launched.clear();
        g_launchWorks = true;
        saved = UrlOpener;
        UrlOpener.launch = RecordLaunch;
    }
    void TearDown() override {
        // UrlOpener is global; the saved copy puts the real launch function back for later tests.
        UrlOpener = saved;
        ResourceBuiltinsTest::TearDown();
    }

    int script = -1, sprite = -1;
    CUrlOpener saved;
};

TEST_F(ActionInGame, ExecuteScriptRunsItWithFiveArguments) {
    const RValue r =
        CallBuiltin("action_execute_script", {N(script), N(1), N(2), N(3), N(4), N(5)});
    EXPECT_EQ(g_arguments, "1 2 3 4 5");
    EXPECT_EQ(ResultText(r), "15");
    // With one argument given, the script still gets five, the rest undefined.
    CallBuiltin("action_execute_script", {N(script), S("a")});
    EXPECT_EQ(g_arguments, "a undefined undefined undefined undefined");
    // A marker that Sum would overwrite, which shows that an unknown script index runs nothing.
    g_arguments = "none";
    EXPECT_EQ(ResultText(CallBuiltin("action_execute_script", {N(script + 40)})), "undefined");
    EXPECT_EQ(g_arguments, "none");
}

TEST_F(ActionInGame, ReplacingChecksTheResourceThenTheFile) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    };
    // The missing file is reported only with an existing sprite; a bad index stops the call
    // earlier, whatever file it names.
    const Case cases[] = {
        {"action_replace_sprite",
         {N(sprite + 9), S("box.png"), N(1)},
         "Trying to replace non-existing resource."},
        {"action_replace_sprite", {N(sprite), S("nowhere.png"), N(1)}, "File does not exist."},
        {"action_replace_background",
         {N(0), S("box.png")},
         "Trying to replace non-existing resource."},
        {"action_replace_sound", {N(3), S("box.png")}, "Trying to replace non-existing resource."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(ErrorCount(c.error), 1);
        RuntimeError_ClearRecorded();
    }
    // Still 4 wide, so the refused calls left the sprite alone.
    EXPECT_EQ(Sprite_Data(sprite)->m_width, 4);
}

TEST_F(ActionInGame, WebPagesOpenOnlyHttpAddressesThroughTheOpener) {
    struct Case {
        RValue address;
        bool opened;
    };
    // The scheme is matched without regard to case, and "http:" without slashes is not enough. The
    // address with a space must arrive whole, as a single argument.
    const Case cases[] = {
        {S("https://example.org/a b"), true},
        {S("HTTP://example.org"), true},
        {S("ftp://example.org"), false},
        {S("file:///etc/passwd"), false},
        {S("javascript:alert(1)"), false},
        {S("http:"), false},
        {S("; rm -rf ~"), false},
        {RValue(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ResultText(c.address));
        g_launched.clear();
        CallBuiltin("action_webpage", {c.address});
        // A refused address records exactly one error, an opened one none.
        EXPECT_EQ(ErrorCount("Failed to open the webpage."), c.opened ? 0 : 1);
        RuntimeError_ClearRecorded();
        if (c.opened) {
            ASSERT_EQ(g_launched.size(), 2u);
            EXPECT_EQ(g_launched[0], "xdg-open");
            EXPECT_EQ(g_launched[1], ResultText(c.address));
        } else {
            EXPECT_TRUE(g_launched.empty());
        }
    }
    // A launch that fails gives the same error as a refused address.
    g_launchWorks = false;
    CallBuiltin("action_webpage", {S("https://example.org")});
    EXPECT_EQ(ErrorCount("Failed to open the webpage."), 1);
}

}  // namespace
