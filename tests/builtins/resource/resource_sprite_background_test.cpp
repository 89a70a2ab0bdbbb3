// The Resource family's sprite and background members against a loaded
// fixture game: missing-asset answers, box and precision setters with the
// notification of the room's instances, the two argument forms of the
// creating built-ins, files and addresses, grabs that yield nothing, saving
// into the save area, and the array checks of the _multi members.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/builtins/resource/resource_builtins.h"
#include "engine/data/background.h"
#include "engine/data/game_header.h"
#include "engine/runtime/header_flags.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/image_png.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/http_bridge.h"
#include "tests/common/builtin_call.h"
#include "tests/common/resource_builtins_fixture.h"
#include "tools/writer/texture_chunks.h"

namespace {

using Rows = std::vector<RValue>;

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the next built-in opens it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
// A file that cannot be opened gives an empty vector; the save tests use this to show that nothing
// was written.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 64 x 16 strip whose column x has red = x * 4 and alpha 255.
std::vector<uint8_t> StripPng() {
    // The largest red is 63 * 4 = 252, which fits in a byte, so every column has its own value.
    // Cut into four frames of 16 columns, frame 2 starts at column 32 with red 128, which tells a
    // reader exactly which frame was saved.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) rgba.insert(rgba.end(), {uint8_t(x * 4), 0, 0, 255});
    return vtwriter::EncodePng(64, 16, rgba);
}

// Unlike a fixture that leaves loading to its tests, this one loads the game in SetUp, so every
// file asset must be added there; tests add more sprites and backgrounds only through the
// built-ins.
class ResourceSpriteTest : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        box = game.file.AddSolidSprite("spr_box", 16, 8, 255, 0, 0);
        other = game.file.AddSolidSprite("spr_other", 4, 4, 0, 255, 0);
        object = game.AddObject("obj_thing");
        // The only background in the file, so it has index 0; its 6 x 3 size differs from every
        // sprite's.
        game.file.AddImageBackground("bg_sky", vtwriter::RgbaImage(6, 3));
        LoadGame();
        // Built-ins that change a sprite look for its instances in the current room, so the
        // fixture's room has to be made current.
        RunRooms.current = &game.room;
    }
    std::string Call(const char* name, Rows args = {}) {
        return ResultText(CallBuiltin(name, std::move(args)));
    }
    int box = -1, other = -1, object = -1;
};

TEST_F(ResourceSpriteTest, MissingSpritesAnswerMinusOneAndUndefinedNames) {
    struct Row {
        const char* name;
        const char* answer;
    } rows[] = {{"sprite_get_width", "-1"},       {"sprite_get_number", "-1"},
                {"sprite_get_xoffset", "-1"},     {"sprite_get_bbox_left", "-1"},
                {"sprite_get_precise", "-1"},     {"sprite_get_transparent", "-1"},
                {"sprite_exists", "0"},           {"sprite_get_name", "<undefined>"},
                {"sprite_name", "<undefined>"},   {"background_get_width", "-1"},
                {"background_get_preload", "-1"}, {"background_get_name", "<undefined>"}};
    // Index 40 lies beyond all loaded sprites and backgrounds, so one value serves both families.
    for (const Row& r : rows) EXPECT_EQ(Call(r.name, {N(40)}), r.answer) << r.name;
    EXPECT_EQ(Call("sprite_get_width", {N(box)}), "16");
    EXPECT_EQ(Call("sprite_get_name", {N(other)}), "spr_other");
    EXPECT_EQ(Call("background_get_width", {N(0)}), "6");
    // A deleted sprite answers as a missing one.
    EXPECT_EQ(Call("sprite_delete", {N(other)}), "1");
    EXPECT_EQ(Call("sprite_get_height", {N(other)}), "-1");
    // Deleting a missing sprite answers -1, whereas deleting a missing background answers 0.
    EXPECT_EQ(Call("sprite_delete", {N(other)}), "-1");
    EXPECT_EQ(Call("sprite_duplicate", {N(other)}), "-1");
}

TEST_F(ResourceSpriteTest, TheBoxIsSetOnlyInManualModeAndPrecisionFollowsTheFlag) {
    // In mode 0 the box passed next is ignored and the left edge stays 0. The same call in mode 2
    // takes effect, so the mode has to be set before the box.
    CallBuiltin("sprite_set_bbox_mode", {N(box), N(0)});
    CallBuiltin("sprite_set_bbox", {N(box), N(2), N(3), N(9), N(7)});
    EXPECT_EQ(Call("sprite_get_bbox_left", {N(box)}), "0");
    CallBuiltin("sprite_set_bbox_mode", {N(box), N(2)});
    CallBuiltin("sprite_set_bbox", {N(box), N(2), N(3), N(9), N(7)});
    EXPECT_EQ(Call("sprite_get_bbox_mode", {N(box)}), "2");
    EXPECT_EQ(Call("sprite_get_bbox_left", {N(box)}), "2");
    EXPECT_EQ(Call("sprite_get_bbox_bottom", {N(box)}), "7");
    // Setting the flag both ways shows that the getter follows it rather than reporting a fixed
    // value.
    CallBuiltin("sprite_set_precise", {N(box), N(1)});
    EXPECT_EQ(Call("sprite_get_precise", {N(box)}), "1");
    CallBuiltin("sprite_set_precise", {N(box), N(0)});
    EXPECT_EQ(Call("sprite_get_precise", {N(box)}), "0");
}

// Three instances of one object separate the cases: two use the changed sprite, one of them
// inactive, and the third uses another sprite. The match is therefore by sprite index, not by
// object.
TEST_F(ResourceSpriteTest, AnOriginChangeReachesActiveAndInactiveInstancesOfTheSprite) {
    CInstance* active = game.Spawn(object);
    CInstance* inactive = game.Spawn(object);
    CInstance* elsewhere = game.Spawn(object);
    active->i_spriteindex = inactive->i_spriteindex = box;
    elsewhere->i_spriteindex = other;
    // Setting the flag alone does not move the instance; the room sorts it into its inactive ones
    // during the ReactivateInstances call, and the assertion makes sure of that before the test
    // relies on it.
    inactive->i_deactivated = true;
    game.room.ReactivateInstances();
    ASSERT_TRUE(game.room.HoldsInactive(inactive));
    // Cleared by hand after all the setup, so that a set flag below can only come from the origin
    // change.
    for (CInstance* i : {active, inactive, elsewhere}) i->i_bboxdirty = false;
    CallBuiltin("sprite_set_offset", {N(box), N(8), N(4)});
    EXPECT_EQ(Call("sprite_get_xoffset", {N(box)}), "8");
    EXPECT_TRUE(active->i_bboxdirty);
    EXPECT_TRUE(inactive->i_bboxdirty);
    EXPECT_FALSE(elsewhere->i_bboxdirty);
}

// Assigning and merging refuse missing sprites first, then vector and
// skeleton sprites in a fixed order (vector before skeleton, the destination
// before the source), and change nothing; duplicating refuses both kinds and
// answers nothing.
TEST_F(ResourceSpriteTest, CopiesRefuseMissingVectorAndSkeletonSpritesInOrder) {
    // The source is missing in this call and the destination in the next; one message per built-in
    // covers both sides.
    CallBuiltin("sprite_assign", {N(box), N(99)});
    EXPECT_EQ(ErrorCount("Cannot assign to or from non-existing sprite"), 1);
    CallBuiltin("sprite_merge", {N(99), N(box)});
    EXPECT_EQ(ErrorCount("Cannot merge to or from non-existing sprite"), 1);
    // The first two rows break two rules at once, so their message shows which check comes first.
    // A skeleton destination with a vector source reports the vector source, because both vector
    // checks precede the skeleton ones.
    struct Row {
        int32_t to, from;
        const char* refusal;
    } rows[] = {
        {SPRITE_KIND_VECTOR, SPRITE_KIND_SKELETON,
         "not supported for vector sprites - destination sprite is a vector sprite"},
        {SPRITE_KIND_SKELETON, SPRITE_KIND_VECTOR,
         "not supported for vector sprites - source sprite is a vector sprite"},
        {SPRITE_KIND_SKELETON, SPRITE_KIND_BITMAP,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {SPRITE_KIND_BITMAP, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.refusal);
        // The kinds are overwritten directly on the loaded bitmap sprites, which avoids needing
        // real vector or skeleton data.
        Sprite_Data(box)->m_kind = r.to;
        Sprite_Data(other)->m_kind = r.from;
        // Each message starts with the built-in's name, so every combination has its own text and
        // must be counted exactly once.
        for (const char* name : {"sprite_assign", "sprite_merge"}) {
            CallBuiltin(name, {N(box), N(other)});
            EXPECT_EQ(ErrorCount(std::string(name) + ": " + r.refusal), 1) << name;
        }
        // The destination keeps its single frame; a merge that went through would have added the
        // source's.
        EXPECT_EQ(Sprite_Data(box)->GetCount(), 1);
    }
    Sprite_Data(other)->m_kind = SPRITE_KIND_BITMAP;
    for (const auto& [kind, refusal] :
         {std::pair{SPRITE_KIND_VECTOR, "sprite_duplicate: not supported for vector sprites"},
          std::pair{SPRITE_KIND_SKELETON,
                    "sprite_duplicate: not supported for skeleton based sprites"}}) {
        Sprite_Data(box)->m_kind = kind;
        // Taken before the call to show that no slot is added. The refusal answers undefined,
        // unlike the -1 for a missing sprite.
        const int32_t count = Sprite_Count();
        EXPECT_EQ(Call("sprite_duplicate", {N(box)}), "undefined");
        EXPECT_EQ(ErrorCount(refusal), 1);
        EXPECT_EQ(Sprite_Count(), count);
    }
    // Returns the sprite to the bitmap kind before the fixture is torn down.
    Sprite_Data(box)->m_kind = SPRITE_KIND_BITMAP;
}

// In the layer format a sprite's playback speed and its type read back; a
// missing sprite answers -1 and says so.
TEST_F(ResourceSpriteTest, LayerFormatSpeedsReadBack) {
    // The resource functions are registered anew with the header flag already set. The order
    // matters: free the table, change the flag, then register.
    FreeBuiltinFunctions();
    Header_SetSecondGeneration(true);
    InitResourceFunctions();
    // The fractional 12.5 shows that the speed is not cut to a whole number.
    CallBuiltin("sprite_set_speed", {N(box), N(12.5), N(1)});
    EXPECT_EQ(Call("sprite_get_speed", {N(box)}), "12.5");
    EXPECT_EQ(Call("sprite_get_speed_type", {N(box)}), "1");
    std::string missing;
    // One setter and two getters are called on the missing sprite, which accounts for the three
    // log lines expected below.
    const std::string log = Logged([&] {
        CallBuiltin("sprite_set_speed", {N(77), N(3), N(0)});
        missing = Call("sprite_get_speed", {N(77)}) + " " + Call("sprite_get_speed_type", {N(77)});
    });
    EXPECT_EQ(missing, "-1 -1");
    size_t lines = 0;
    // Counts the occurrences by restarting the search one character past each match.
    for (size_t at = log.find("Sprite id 77 not found\n"); at != std::string::npos;
         at = log.find("Sprite id 77 not found\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << log;
    // The flag and the function table are global, so the same steps are run in reverse to leave
    // the functions registered with the flag off.
    FreeBuiltinFunctions();
    Header_SetSecondGeneration(false);
    InitResourceFunctions();
}

TEST_F(ResourceSpriteTest, SpriteAddTellsItsFormsApartByTheArgumentCount) {
    // The built-in is given the bare file name and finds it in the save area.
    WriteFile(areas.save.File("strip.png"), StripPng());
    // Current form: precise off (the loader keeps every file sprite
    // preloaded, whatever the form passes).
    const std::string current = Call("sprite_add", {S("strip.png"), N(4), N(0), N(0), N(3), N(2)});
    const CSprite* s = Sprite_Data(std::stoi(current));
    ASSERT_NE(s, nullptr);
    // The 64-pixel strip divided by 4 frames gives a width of 16; the legacy call below asks for 2
    // frames and gets 32.
    EXPECT_EQ(s->GetCount(), 4);
    EXPECT_EQ(s->m_width, 16);
    EXPECT_EQ(s->m_xorigin, 3);
    EXPECT_FALSE(s->m_precise);
    // Legacy form: precise, transparent, smooth, preload, then the origin.
    const std::string legacy =
        Call("sprite_add", {S("strip.png"), N(2), N(1), N(0), N(0), N(1), N(5), N(6)});
    s = Sprite_Data(std::stoi(legacy));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 32);
    // Precise is the third argument in the legacy form and the only flag, besides preload, that is
    // set. Together with the origin read from the last two arguments it shows that eight arguments
    // select that form.
    EXPECT_TRUE(s->m_precise);
    EXPECT_EQ(s->m_yorigin, 6);
    // A count that fits neither form reads nothing it was not given.
    EXPECT_EQ(Call("sprite_add", {S("strip.png"), N(1), N(0), N(0), N(0), N(0), N(0)}), "-1");

    // Missing, undecodable and escaping names add nothing.
    WriteFile(areas.save.File("junk.png"), {1, 2, 3, 4});
    // The count is compared as well, because an answer of -1 alone would not reveal a slot left
    // behind by a failed load.
    const int32_t count = Sprite_Count();
    for (const char* name : {"missing.png", "junk.png", "../strip.png", "/etc/passwd"})
        EXPECT_EQ(Call("sprite_add", {S(name), N(1), N(0), N(0), N(0), N(0)}), "-1") << name;
    EXPECT_EQ(Sprite_Count(), count);

    // A replacement tells the sprite's instances to recompute their boxes.
    CInstance* user = game.Spawn(object);
    // An instance has to use the sprite, with its flag cleared, for the notification to be
    // visible.
    user->i_spriteindex = box;
    user->i_bboxdirty = false;
    // Replacing takes the sprite index first and then the same arguments as the current form of
    // sprite_add.
    EXPECT_EQ(Call("sprite_replace", {N(box), S("strip.png"), N(2), N(0), N(0), N(0), N(0)}), "1");
    EXPECT_EQ(Call("sprite_get_number", {N(box)}), "2");
    EXPECT_TRUE(user->i_bboxdirty);
    // The alpha replacement's load clears the sprite; it keeps its index and name.
    user->i_bboxdirty = false;
    ASSERT_TRUE(Sprite_ReplaceAlpha(box, "strip.png", 4, false, false, 0, 0));
    EXPECT_EQ(Sprite_Data(box)->GetCount(), 4);
    EXPECT_EQ(Sprite_Data(box)->m_index, box);
    EXPECT_STREQ(Sprite_Data(box)->m_pName, "spr_box");
    // This call goes straight to the sprite table rather than through a built-in, and no instance
    // is notified.
    EXPECT_FALSE(user->i_bboxdirty);
    EXPECT_EQ(Call("sprite_replace", {N(77), S("strip.png"), N(2), N(0), N(0), N(0), N(0)}), "-1");
}

// The events of sub-type 60, as "id http status".
std::vector<std::string> g_loaded;
void RecordLoaded(int32_t subtype) {
    // Held for the whole callback, since the map pointer and the nodes found in it are used until
    // the line is built.
    DsLock lock;
    const CDS_Map* m = Ds.maps.Get(AsyncRequests.loadMap);
    // A missing map or key becomes "-", so an incomplete event fails the comparison with readable
    // text instead of dereferencing null.
    auto entry = [m](const char* key) {
        const RValue k = RValue::Text(key);
        const DsMapNode* n = m ? m->Find(&k) : nullptr;
        return n ? ResultText(n->value) : std::string("-");
    };
    g_loaded.push_back(std::to_string(subtype) + " " + entry("filename") + " id " + entry("id") +
                       " http " + entry("http_status") + " status " + entry("status"));
}

TEST_F(ResourceSpriteTest, AnAddressGivesAnEmptySpriteAtOnceFilledByTheDownload) {
    // Read before sprite_add, because this is the id that the request made by that call will take;
    // the test needs it to complete the request itself.
    const int32_t request = AsyncRequest_CurrentId();
    const std::string index =
        Call("sprite_add", {S("http://host/s.png"), N(2), N(1), N(0), N(0), N(0)});
    const CSprite* s = Sprite_Data(std::stoi(index));
    ASSERT_NE(s, nullptr);
    // The sprite exists with its index at once but has no frames yet, so scripts can refer to it
    // while the download is pending.
    EXPECT_EQ(s->GetCount(), 0);
    CInstance* user = game.Spawn(object);
    user->i_spriteindex = std::stoi(index);
    user->i_bboxdirty = false;

    const std::vector<uint8_t> png = StripPng();
    // The test plays the part of the download by handing over the bytes and the status for the
    // request's id. The results are checked only after AsyncRequests_Deliver has run.
    HttpRequestComplete(png.data(), static_cast<int32_t>(png.size()), 200, "", request, nullptr);
    g_loaded.clear();
    AsyncRequests_Deliver(RecordLoaded);
    ASSERT_EQ(g_loaded.size(), 1u);
    EXPECT_EQ(g_loaded[0], "60 http://host/s.png id " + index + " http 200 status 0");
    // The pointer taken before the download still refers to the sprite, which is filled in place:
    // two frames of 32 pixels.
    EXPECT_EQ(s->GetCount(), 2);
    EXPECT_EQ(s->m_width, 32);
    EXPECT_TRUE(user->i_bboxdirty);
    EXPECT_TRUE(s->m_preload);  // the request's preload flag is not applied

    // Bytes that decode as no image leave the sprite empty.
    const int32_t second = AsyncRequest_CurrentId();
    const std::string junkIndex =
        Call("sprite_add", {S("https://host/j.png"), N(1), N(1), N(0), N(0), N(0)});
    const std::string junk = "<html>not found</html>";
    HttpRequestComplete(reinterpret_cast<const uint8_t*>(junk.data()),
                        static_cast<int32_t>(junk.size()), 200, "", second, nullptr);
    user->i_spriteindex = std::stoi(junkIndex);
    user->i_bboxdirty = false;
    // The decoding failure is printed during delivery, so the console is sent to a file just for
    // that call. The saved routing is put back before the file is read.
    const ConsoleRoutingCopy routing = Console_Routing();
    const std::string log = areas.save.File("console.log");
    Console_SetDebugOutputFile(log.c_str());
    g_loaded.clear();
    AsyncRequests_Deliver(RecordLoaded);
    Console_SetRouting(routing);
    // The event reports http 200 and status 0 although the bytes were no image; a game can notice
    // the failure only by the sprite having no frames.
    EXPECT_EQ(g_loaded,
              std::vector<std::string>{"60 https://host/j.png id " + junkIndex +
                                       " http 200 status 0"});
    EXPECT_EQ(Sprite_Data(std::stoi(junkIndex))->GetCount(), 0);
    // The instances are told to recompute their boxes even when decoding fails.
    EXPECT_TRUE(user->i_bboxdirty);
    std::ifstream in(log);
    const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(printed.find("Failed to decode data in Sprite_Add https://host/j.png\n"),
              std::string::npos)
        << printed;

    // An answer other than 200 leaves the sprite empty, whatever it holds.
    const int32_t third = AsyncRequest_CurrentId();
    const std::string missingIndex =
        Call("sprite_add", {S("http://host/m.png"), N(1), N(0), N(0), N(0), N(0)});
    // The body is the valid PNG from before, so the sprite stays empty because of the 404 and not
    // because of its content.
    HttpRequestComplete(png.data(), static_cast<int32_t>(png.size()), 404, "", third, nullptr);
    g_loaded.clear();
    AsyncRequests_Deliver(RecordLoaded);
    EXPECT_EQ(g_loaded, std::vector<std::string>{"60 http://host/m.png id " + missingIndex +
                                                 " http 404 status 0"});
    EXPECT_EQ(Sprite_Data(std::stoi(missingIndex))->GetCount(), 0);
    // Requests and data structures are global, so those made here are released before the next
    // test.
    AsyncRequest_FreeAll();
    DS_FreeAll();
}

TEST_F(ResourceSpriteTest, GrabsThatYieldNothingStillGiveTheNewEmptyAsset) {
    // A rectangle that starts past the screen's right edge, and surfaces that
    // do not exist.
    const int32_t sprites = Sprite_Count();
    // The answer equals the sprite count taken before, which means a new slot was appended even
    // though there was nothing to grab.
    EXPECT_EQ(
        Call("sprite_create_from_screen", {N(100000), N(0), N(50), N(32), N(0), N(0), N(0), N(0)}),
        std::to_string(sprites));
    EXPECT_EQ(Call("sprite_get_number", {N(sprites)}), "0");
    // Surface 3 does not exist, and the two sizes multiply to far more than 32 bits can hold. The
    // call must still return the next index.
    EXPECT_EQ(Call("sprite_create_from_surface",
                   {N(3), N(-5), N(0), N(2000000000), N(2000000000), N(0), N(0), N(0), N(0)}),
              std::to_string(sprites + 1));
    const int32_t backgrounds = Background_Count();
    EXPECT_EQ(Call("background_create_from_surface", {N(3), N(0), N(0), N(-4), N(8), N(0), N(0)}),
              std::to_string(backgrounds));
    // A width of 0 means an existing background without a bitmap; a missing one would answer -1.
    EXPECT_EQ(Call("background_get_width", {N(backgrounds)}), "0");
}

// Saves one frame and the whole strip, then decodes both files again to check their size and first
// pixel.
TEST_F(ResourceSpriteTest, FramesAreSavedAsPngsInsideTheSaveAreaOnly) {
    WriteFile(areas.save.File("strip.png"), StripPng());
    const int32_t s = std::stoi(Call("sprite_add", {S("strip.png"), N(4), N(0), N(0), N(0), N(0)}));
    CallBuiltin("sprite_save", {N(s), N(2), S("frame.png")});
    CallBuiltin("sprite_save_strip", {N(s), S("strip_out.png")});
    struct Row {
        const char* file;
        // The first red value identifies the saved part: frame 2 starts at column 2 * 16 = 32,
        // whose red is 32 * 4 = 128, while the strip starts at column 0 with red 0.
        int32_t width, firstRed;
    } rows[] = {{"frame.png", 16, 2 * 16 * 4}, {"strip_out.png", 64, 0}};
    for (const Row& r : rows) {
        const std::vector<uint8_t> bytes = ReadFile(areas.save.File(r.file));
        int32_t w = 0, h = 0;
        // The decoder keeps the pixel buffer itself, so the pixels have to be checked before
        // PNG_Free_Decoded releases it.
        const uint8_t* pixels = PNG_Decode(bytes.data(), bytes.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << r.file;
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, 16);
        EXPECT_EQ(pixels[0], r.firstRed) << r.file;
        EXPECT_EQ(pixels[3], 255);
        PNG_Free_Decoded();
    }
    // A data-file sprite has no frame bitmaps; names leaving the save area
    // are refused.
    const std::string log = Logged([&] {
        CallBuiltin("sprite_save", {N(box), N(0), S("box.png")});
        // Frame 9 does not exist in a sprite of four frames.
        CallBuiltin("sprite_save", {N(s), N(9), S("nine.png")});
    });
    EXPECT_NE(log.find("sprite_save() failed - no bitmap data available"), std::string::npos);
    CallBuiltin("sprite_save", {N(s), N(0), S("../escape.png")});
    // An empty result means that the file is absent, so these two lines show that the refused
    // saves created nothing.
    EXPECT_TRUE(ReadFile(areas.save.File("box.png")).empty());
    EXPECT_TRUE(ReadFile(areas.save.File("../escape.png")).empty());
}

TEST_F(ResourceSpriteTest, MultiPrefetchWantsAOneRowArrayOfNumbers) {
    // Elements at flat indices (row x 32000 + column).
    const auto array = [](std::vector<std::pair<int32_t, RValue>> elements) {
        // The value is marked as an array before CreateArray and SetArrayElement work on it. The
        // index of each element is passed on unchanged, which lets a test choose the row as well
        // as the column.
        RValue v;
        v.kind = VALUE_ARRAY;
        v.pArray = CreateArray(&v);
        for (const auto& [index, value] : elements) SetArrayElement(&v, &value, index);
        return v;
    };
    // Flat index 32000 is row 1, column 0, so this array has two rows and is rejected as a whole.
    const RValue twoRows = array({{0, N(box)}, {32000, N(box)}});
    // One valid sprite, one entry of the wrong type and one missing sprite, in that order.
    const RValue list = array({{0, N(box)}, {1, S("x")}, {2, N(99)}});
    std::string answer;
    const std::string log = Logged([&] {
        EXPECT_EQ(Call("sprite_prefetch_multi", {twoRows}), "-1");
        EXPECT_EQ(Call("sprite_flush_multi", {N(3)}), "-1");
        // Bad entries are logged and skipped. The message for sprite 99 proves that the loop went
        // on after the string in entry 1, and the answer is still 0.
        answer = Call("sprite_prefetch_multi", {list});
        EXPECT_EQ(Call("background_flush_multi", {twoRows}), "-1");
        // For a single bitmap asset the answer is 0 whether it exists or not; only the log tells a
        // missing one apart.
        EXPECT_EQ(Call("sprite_prefetch", {N(99)}), "0");
        EXPECT_EQ(Call("background_prefetch", {N(0)}), "0");
        EXPECT_EQ(Call("background_flush", {N(0)}), "0");
        EXPECT_EQ(Call("background_flush", {N(99)}), "0");
        EXPECT_EQ(Call("sprite_flush", {N(box)}), "0");
        // A vector sprite is refused with -1, both alone and inside a list. In the list the valid
        // first entry does not change that answer, unlike the merely missing or mistyped entries
        // above.
        Sprite_Data(other)->m_kind = SPRITE_KIND_VECTOR;
        EXPECT_EQ(Call("sprite_flush", {N(other)}), "-1");
        EXPECT_EQ(Call("sprite_prefetch_multi", {array({{0, N(box)}, {1, N(other)}})}), "-1");
        Sprite_Data(other)->m_kind = SPRITE_KIND_BITMAP;
    });
    EXPECT_EQ(answer, "0");
    // Both vector refusals end with the sprite's index, so the shared ending is built once.
    const std::string vector = "(sprite id " + std::to_string(other) + ")\n";
    for (const std::string& line :
         {std::string("background_flush: Background id 99 not found\n"),
          "sprite_flush: not supported for vector sprites " + vector,
          "sprite_prefetch_multi: not supported for vector sprites " + vector})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    for (const char* line : {"sprite_prefetch_multi: array parameter invalid\n",
                             "sprite_flush_multi: parameter should be array of sprite indices\n",
                             "sprite_prefetch_multi: array entry 1 has wrong type\n",
                             "sprite_prefetch_multi: Sprite id 99 not found\n",
                             "background_flush_multi: array parameter invalid\n",
                             "sprite_prefetch: Sprite id 99 not found\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// A background added from a file takes its flags from the arguments, and
// preload is true where the form has no argument for it.
TEST_F(ResourceSpriteTest, BackgroundAddTakesItsFlagsAndPreloadsWhenNotTold) {
    WriteFile(areas.save.File("strip.png"), StripPng());
    struct Row {
        std::vector<double> flags;  // removeback, smooth[, preload]
        const char *transparent, *smooth, *preload;
    } rows[] = {
        {{1, 0}, "1", "0", "1"},
        {{0, 1}, "0", "1", "1"},
        {{1, 1, 0}, "1", "1", "0"},
        {{0, 0, 1}, "0", "0", "1"},
    };
    // Two flags make a call of three arguments, which has no preload; three flags make one of
    // four. The first two rows therefore expect preload 1 and the last two the value they pass.
    for (const Row& r : rows) {
        Rows args = {S("strip.png")};
        for (double f : r.flags) args.push_back(N(f));
        const std::string back = Call("background_add", args);
        SCOPED_TRACE(back);
        // Stops here if the add failed, since every getter below would only repeat the -1 of a
        // missing background.
        ASSERT_NE(back, "-1");
        // The whole 64-pixel image becomes the background; it is not cut into frames as a sprite
        // strip is.
        EXPECT_EQ(Call("background_get_width", {N(std::stoi(back))}), "64");
        EXPECT_EQ(Call("background_get_transparent", {N(std::stoi(back))}), r.transparent);
        EXPECT_EQ(Call("background_get_smooth", {N(std::stoi(back))}), r.smooth);
        EXPECT_EQ(Call("background_get_preload", {N(std::stoi(back))}), r.preload);
    }
    EXPECT_EQ(Call("background_add", {S("missing.png"), N(0), N(0)}), "-1");
}

TEST_F(ResourceSpriteTest, BackgroundsMadeCopiedAndDeleted) {
    const int32_t count = Background_Count();
    // The new index equals the old count. The later expectations count on from it: the colour
    // background is count + 1 and the duplicate count + 2.
    EXPECT_EQ(Call("background_create_gradient", {N(8), N(4), N(0xFF), N(0xFF00), N(1)}),
              std::to_string(count));
    EXPECT_EQ(Background_Count(), count + 1);
    EXPECT_EQ(Call("background_get_height", {N(count)}), "4");
    EXPECT_EQ(Call("background_get_preload", {N(count)}), "1");
    // The fourth argument is the preload flag, given as 0 here and left out at the end of the
    // test.
    EXPECT_EQ(Call("background_create_colour", {N(2), N(2), N(0xFF), N(0)}),
              std::to_string(count + 1));
    EXPECT_EQ(Call("background_get_preload", {N(count + 1)}), "0");
    EXPECT_EQ(Call("background_duplicate", {N(count)}), std::to_string(count + 2));
    EXPECT_EQ(Call("background_delete", {N(count)}), "1");
    // A second delete finds the slot empty, answers 0 and raises the error.
    EXPECT_EQ(Call("background_delete", {N(count)}), "0");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing background."), 1);
    EXPECT_EQ(Call("background_duplicate", {N(count)}), "-1");
    EXPECT_EQ(ErrorCount("Trying to duplicate non-existing background."), 1);
    // The duplicate is saved after its original was deleted, which shows that it has a bitmap of
    // its own.
    CallBuiltin("background_save", {N(count + 2), S("grad.png")});
    EXPECT_FALSE(ReadFile(areas.save.File("grad.png")).empty());
    // Saving the deleted original raises an error instead of writing a file.
    CallBuiltin("background_save", {N(count), S("gone.png")});
    EXPECT_EQ(ErrorCount("Trying to save non-existing background bitmap."), 1);
    // Without the preload argument a colour background is preloaded.
    const std::string plain = Call("background_create_colour", {N(2), N(2), N(0xFF)});
    EXPECT_EQ(Call("background_get_preload", {N(std::stoi(plain))}), "1");
}

}  // namespace
