// The Resource family's script, timeline, asset look-up, font and legacy
// sound members against a loaded fixture game.
#include <gtest/gtest.h>

#include "engine/data/font.h"
#include "engine/data/options.h"
#include "engine/data/sound_asset.h"
#include "engine/data/timeline.h"
#include "engine/script/constants.h"
#include "engine/script/scripts.h"
#include "tests/common/builtin_call.h"
#include "tests/common/resource_builtins_fixture.h"

namespace {

using Rows = std::vector<RValue>;

// What the script saw: its argument count, the count argument_count reads,
// and its last argument.
struct Seen {
    // The -1 defaults mean the script never ran; a run without arguments records 0, so the two
    // cases stay distinct.
    int argc = -1;
    int current = -1;
    std::string last;
};
// A script callback is a plain function with no object to write to, so it leaves its findings in
// this global. SetUp resets it, and a test that needs a fresh reading resets it again.
Seen g_seen;

// Stands in for a compiled script. Its result is ten times the argument count, so the caller's
// answer shows how many arguments arrived independently of g_seen: 15 arguments give 150.
RValue* RecordArguments(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    g_seen.argc = argc;
    g_seen.current = Script_CurrentArguments().count;
    // With argc 0 there is no last argument to read, so args is not touched.
    g_seen.last = argc > 0 ? ResultText(*args[argc - 1]) : "";
    *result = RValue::Real(argc * 10);
    return result;
}

// Prepares one script, one object, two sprites and a timeline, but leaves LoadGame to each test,
// so that a test can still add assets or set options in the file first.
class ResourceScriptTest : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        script = game.AddScript("scr_count", RecordArguments);
        // The object and the sprite below share the name "thing" on purpose; the precedence test
        // depends on the clash.
        game.AddObject("thing");
        sprite = game.file.AddSolidSprite("thing", 2, 2, 0, 0, 0);
        game.file.AddSolidSprite("spr_only", 2, 2, 0, 0, 0);
        // This timeline has index 0 and moments at steps 5 and 40, which the timeline test reads
        // back.
        game.file.AddTimeline("tl_walk", {5, 40});
        g_seen = {};
    }
    std::string Call(const char* name, Rows args = {}) {
        return ResultText(CallBuiltin(name, std::move(args)));
    }
    int script = -1, sprite = -1;
};

TEST_F(ResourceScriptTest, ScriptExecutePassesAtMostFifteenArguments) {
    LoadGame();
    Rows args = {N(script)};
    // Twenty values follow the script index, five more than are passed on. The script therefore
    // sees 1 to 15, and its last argument is 15 rather than 20.
    for (int i = 1; i <= 20; ++i) args.push_back(N(i));
    EXPECT_EQ(Call("script_execute", args), "150");
    EXPECT_EQ(g_seen.argc, 15);
    EXPECT_EQ(g_seen.current, 15);
    EXPECT_EQ(g_seen.last, "15");
    // The count that argument_count reads must drop to 0 here, not keep the 15 of the run before.
    EXPECT_EQ(Call("script_execute", {N(script)}), "0");
    EXPECT_EQ(g_seen.current, 0);
    // Strings are passed as copies the run consumes.
    EXPECT_EQ(Call("script_execute", {N(script), S("text")}), "10");
    EXPECT_EQ(g_seen.last, "text");

    // Cleared so that argc still being -1 afterwards proves that the recorder was not called for
    // the missing script.
    g_seen = {};
    EXPECT_EQ(Call("script_execute", {N(script + 5), N(1)}), "undefined");
    EXPECT_EQ(ErrorCount("Trying to execute non-existing script."), 1);
    EXPECT_EQ(g_seen.argc, -1);
    EXPECT_EQ(Call("script_get_name", {N(script)}), "scr_count");
    // Asking for the text of a missing script yields an empty string, whereas executing one yields
    // undefined and an error.
    EXPECT_EQ(Call("script_get_text", {N(script + 5)}), "");
    EXPECT_EQ(Call("script_exists", {N(script)}), "1");
    EXPECT_EQ(Call("script_exists", {N(script + 5)}), "0");
}

TEST_F(ResourceScriptTest, TimelineMomentsStayInStepOrder) {
    LoadGame();
    // The new index comes back as text. It is kept in that form for the generated name, which ends
    // in the index, and as a number for the calls that follow.
    const std::string t = Call("timeline_add");
    EXPECT_EQ(Call("timeline_get_name", {N(std::stod(t))}), "__newtimeline" + t);
    const double tl = std::stod(t);
    // An empty timeline answers 0 to both queries; -1 is kept for a timeline that does not exist,
    // as checked after the delete.
    EXPECT_EQ(Call("timeline_max_moment", {N(tl)}), "0");
    EXPECT_EQ(Call("timeline_size", {N(tl)}), "0");
    // The moments are added in descending order, so a largest moment of 30 cannot come from simply
    // reading the one added last.
    CallBuiltin("timeline_moment_add_script", {N(tl), N(30), N(script)});
    CallBuiltin("timeline_moment_add_script", {N(tl), N(10), N(script)});
    EXPECT_EQ(Call("timeline_size", {N(tl)}), "2");
    EXPECT_EQ(Call("timeline_max_moment", {N(tl)}), "30");
    // Step 30 already has a moment, so its script is replaced and the size stays 2. In step order
    // 10 is at position 0 and 30 at position 1, which is why GetScript(1) must give the new
    // script.
    CallBuiltin("timeline_moment_add_script", {N(tl), N(30), N(script + 1)});
    EXPECT_EQ(Call("timeline_size", {N(tl)}), "2");
    EXPECT_EQ(TimeLine_Data(static_cast<int32_t>(tl))->GetScript(1), script + 1);
    // Clearing removes the moment itself, not just its script, so the largest step falls back to
    // 10.
    CallBuiltin("timeline_moment_clear", {N(tl), N(30)});
    EXPECT_EQ(Call("timeline_max_moment", {N(tl)}), "10");
    EXPECT_EQ(Call("timeline_max_moment", {N(0)}), "40");
    // Clearing empties the timeline but keeps it: its size is 0, not the -1 of a deleted one.
    CallBuiltin("timeline_clear", {N(0)});
    EXPECT_EQ(Call("timeline_size", {N(0)}), "0");

    EXPECT_EQ(Call("timeline_delete", {N(tl)}), "1");
    for (const char* name : {"timeline_max_moment", "timeline_size"})
        EXPECT_EQ(Call(name, {N(tl)}), "-1") << name;
    EXPECT_EQ(Call("timeline_delete", {N(tl)}), "0");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing timeline."), 1);
    const std::string log = Logged([&] {
        CallBuiltin("timeline_moment_add", {N(0), N(1), S("x")});
    });
    EXPECT_EQ(log, "timeline_moment_add :: deprecated function\n");
}

TEST_F(ResourceScriptTest, AssetLookUpsFollowTheirOwnPrecedence) {
    LoadGame();
    // A constant is found by the index query, which gives its value 77, but it is no asset, so its
    // type is -1.
    AddRealConstant("my_constant", 77);
    struct Row {
        const char* name;
        const char* index;
        const char* type;
    } rows[] = {
        // An object and a sprite share the name: the index is the sprite's,
        // the type the object's.
        {"thing", "0", "0"},     {"spr_only", "1", "1"},      {"tl_walk", "0", "8"},
        {"scr_count", "0", "6"}, {"my_constant", "77", "-1"}, {"nothing_here", "-1", "-1"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Call("asset_get_index", {S(r.name)}), r.index) << r.name;
        EXPECT_EQ(Call("asset_get_type", {S(r.name)}), r.type) << r.name;
    }
}

// The name index answers what asking each table in turn answers, names held
// twice and assets deleted or added after a look-up included.
TEST_F(ResourceScriptTest, TheNameIndexAgreesWithEveryTablesOwnLookUp) {
    // Two paths and two scripts with repeated names, plus a timeline that shares the paths' name,
    // make the order of the tables and the order within a table both matter.
    for (int i = 0; i < 2; ++i) {
        vtwriter::PathDesc p;
        p.name = "twice";
        game.file.paths.push_back(p);
        game.AddScript("scr_twice", RecordArguments);
    }
    game.file.AddTimeline("twice", {1});
    game.file.AddRoom("rm_only");
    LoadGame();
    const std::vector<std::string> names = {"twice",   "scr_twice", "thing",     "spr_only",
                                            "tl_walk", "rm_only",   "scr_count", "none"};
    // Compares the built-in with FindConstant for every name, the unknown "none" included. It is
    // run again after each change, so an answer remembered from an earlier look-up would show up
    // as a mismatch.
    const auto agree = [&](const char* when) {
        for (const std::string& name : names) {
            RValue direct;
            FindConstant(name.c_str(), &direct);
            EXPECT_EQ(Call("asset_get_index", {S(name)}), ResultText(direct)) << name << when;
        }
    };
    agree(" after the load");
    EXPECT_EQ(Call("asset_get_type", {S("twice")}), "5");  // a path before a timeline
    // Both paths called "twice" have to go before the name can reach the timeline; the type then
    // changes from 5 to 8.
    CallBuiltin("path_delete", {N(0)});
    CallBuiltin("path_delete", {N(1)});
    agree(" after deleting the paths");
    EXPECT_EQ(Call("asset_get_type", {S("twice")}), "8");
    // The room is created after look-ups have been made, and its generated name must be found all
    // the same.
    CallBuiltin("room_add");
    EXPECT_EQ(Call("asset_get_index", {S("__newroom1")}), "1");
    agree(" after adding a room");
}

TEST_F(ResourceScriptTest, FontsAnswerForMissingOnesAndSpriteFontsNeedTheirSprite) {
    LoadGame();
    struct Row {
        const char* name;
        const char* missing;
    } rows[] = {{"font_get_first", "-1"},  {"font_get_last", "-1"},
                {"font_get_size", "0"},    {"font_get_bold", "0"},
                {"font_get_fontname", ""}, {"font_get_name", "<undefined>"},
                {"font_exists", "0"}};
    for (const Row& r : rows) EXPECT_EQ(Call(r.name, {N(9)}), r.missing) << r.name;
    // ErrorCount adds up over the whole test, so this message is counted once here and twice after
    // the font_add_sprite_ext call further down.
    EXPECT_EQ(Call("font_add_sprite", {N(40), N(32), N(1), N(2)}), "-1");
    EXPECT_EQ(ErrorCount("Trying to create font from non-existing sprite."), 1);
    const std::string font = Call("font_add_sprite", {N(sprite), N(65), N(1), N(2)});
    EXPECT_EQ(Call("font_exists", {N(std::stod(font))}), "1");
    // A replacement from a missing sprite fails without harming the font, which can still be
    // deleted successfully on the next call.
    EXPECT_EQ(Call("font_replace_sprite", {N(std::stod(font)), N(40), N(65), N(1), N(2)}), "0");
    EXPECT_EQ(ErrorCount("Trying to replace font from non-existing sprite."), 1);
    EXPECT_EQ(Call("font_delete", {N(std::stod(font))}), "1");
    EXPECT_EQ(Call("font_delete", {N(std::stod(font))}), "0");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing font."), 1);
    // A deleted font is reported, and its slot still takes the replacement.
    EXPECT_EQ(Call("font_replace_sprite", {N(std::stod(font)), N(sprite), N(65), N(1), N(2)}), "1");
    EXPECT_EQ(ErrorCount("Trying to replace non-existing font."), 1);
    EXPECT_EQ(Call("font_exists", {N(std::stod(font))}), "1");
    EXPECT_EQ(Call("font_add_sprite_ext", {N(40), S("AB"), N(1), N(2)}), "-1");
    EXPECT_EQ(ErrorCount("Trying to create font from non-existing sprite."), 2);
    // Both font settings persist between calls, so the test finishes by setting antialiasing to 1
    // and the texture size to 1024.
    CallBuiltin("font_set_dynamic_texture_size", {N(512)});
    EXPECT_EQ(Call("font_get_dynamic_texture_size"), "512");
    CallBuiltin("font_add_enable_aa", {N(0)});
    EXPECT_EQ(Call("font_add_get_enable_aa"), "0");
    CallBuiltin("font_add_enable_aa", {N(1)});
    CallBuiltin("font_set_dynamic_texture_size", {N(1024)});
}

TEST_F(ResourceScriptTest, LegacySoundMembersStandAsideForTheSoundEngine) {
    vtwriter::SoundDesc sound;
    sound.name = "snd_beep";
    sound.kind = 0;
    game.file.sounds.push_back(sound);
    // The flag is part of the game file, so it has to be set before LoadGame reads the options.
    game.file.options.flags |= 1u << 2;  // the new audio system
    LoadGame();
    ASSERT_TRUE(Options_AudioEngine());
    // With the sound engine on, the legacy calls answer undefined and do nothing, so not even the
    // missing-sound error is raised.
    EXPECT_EQ(Call("audio_delete", {N(0)}), "undefined");
    EXPECT_EQ(Call("sound_add", {S("beep.wav"), N(0), N(1)}), "undefined");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing sound."), 0);
    // The fixture file holds a single sound, so index 3 is missing; kind and preload have
    // different answers for that.
    EXPECT_EQ(Call("sound_get_kind", {N(3)}), "-1");
    EXPECT_EQ(Call("sound_get_preload", {N(3)}), "0");
    // The existence and name queries ask the sound engine, which has not
    // started, not the legacy list (given a sound here by hand).
    ASSERT_EQ(SoundAssets_Add("beep.wav", 0, false), -1);
    // The add answered -1, yet slot 0 is filled. The 0 and <undefined> below therefore cannot be
    // explained by an empty legacy list.
    ASSERT_NE(SoundAssets_Data(0), nullptr);
    EXPECT_EQ(Call("sound_exists", {N(0)}), "0");
    EXPECT_EQ(Call("sound_name", {N(0)}), "<undefined>");
}

// Without the sound engine, deleting a sound slot that holds none is an
// error and answers 0.
TEST_F(ResourceScriptTest, DeletingALegacySoundThatIsNotThereIsAnError) {
    LoadGame();
    // The default options leave the sound engine off, which is what makes the legacy delete act
    // and report here.
    ASSERT_FALSE(Options_AudioEngine());
    EXPECT_EQ(Call("sound_delete", {N(5)}), "0");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing sound."), 1);
    // Replacing a missing slot answers 0 as well.
    EXPECT_EQ(Call("sound_replace", {N(5), S("beep.wav"), N(0), N(0)}), "0");
}

}  // namespace
