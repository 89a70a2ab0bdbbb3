// The packed game's catalogue: every index the game's code binds to holds
// the resource it expects (kind, name, parent, the sub-images it draws, an
// own texture page where models repeat the texture), and every room holds
// its fixed instances at its speed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/audio/audio_queries.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/shader_assets.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/script/object.h"
#include "tests/game/game_harness.h"

namespace {

using CatalogueTest = GameHarness;

// Each kind has its own index space, so object 0 and sprite 0 are different rows. The trace prints
// the kind by its position here: "1 166" means sprite 166. Inserting a kind in the middle shifts
// those numbers.
enum class Kind { Object, Sprite, Background, Sound, Font, Path, Timeline };

// The kind decides which fields are read: sounds, fonts, paths and timelines use only the index
// and the name. Fields that do not apply still need a filler, as the rows are filled by position.
struct Row {
    Kind kind;
    int32_t index;
    const char* name;       // null: any name
    // An object row must give a string here, since it is compared with a std::string and a null
    // pointer cannot be.
    const char* parent;     // objects: the parent's name, "" for none
    int32_t minimumFrames;  // sprites: the least sub-images; exactly when exact
    bool exact;
    // Tested both ways: false does not mean "don't care" but demands that the image is not alone
    // on its page, or does not start at its corner.
    bool ownPage;  // sprites and backgrounds
};

// Texture pages used by exactly one frame of any sprite or background.
std::map<int16_t, int> PageUses() {
    // Maps a page number to the number of frames that lie on it, so the caller looks for the value
    // 1. Shared pages stay in the map with their higher count.
    std::map<int16_t, int> uses;
    // Frames are counted one by one: two frames of one sprite on the same page already make 2.
    // Slots without a sprite and frames without a page entry add nothing.
    for (int32_t i = 0; i < Sprite_Count(); ++i)
        if (CSprite* s = Sprite_Data(i))
            for (int32_t k = 0; k < s->GetCount(); ++k)
                if (const ZKTPageEntry* e = s->GetFramePageEntry(k)) ++uses[e->texturePage];
    // Backgrounds add to the same map, so a page holding one sprite frame and one background
    // counts 2 and belongs to neither.
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (CBackground* b = Background_Data(i))
            if (const ZKTPageEntry* e = b->GetPageEntry()) ++uses[e->texturePage];
    return uses;
}

// True when the image starts at the page's top left corner and nothing else uses the page; its
// size is not compared with the page's. A null entry gives false before the lookup. The entry has
// to come from a sprite or background that PageUses counted, because at() throws for a page
// missing from the map.
bool OwnPage(const ZKTPageEntry* e, const std::map<int16_t, int>& uses) {
    return e && e->x == 0 && e->y == 0 && uses.at(e->texturePage) == 1;
}

// Walks one table of expected resources and checks each against the loaded game. EXPECT failures
// let the walk go on to the next row, while an ASSERT failure ends the test, and the rows after it
// go unchecked.
TEST_F(CatalogueTest, EveryIndexTheGameBindsToHoldsItsResource) {
    using K = Kind;
    // An object row checks only the direct parent, so a longer chain is pinned by several rows
    // together: obj_zombie (25) to obj_par_zombie (176) to obj_par_enemy (168) to obj_par_harmful
    // (170), which has none.
    const Row rows[] = {
        {K::Object, 0, "obj_player", "", 0, false, false},
        {K::Object, 1, "obj_cam", "", 0, false, false},
        {K::Object, 2, "obj_score_control", "", 0, false, false},
        {K::Object, 13, "obj_blade", "obj_par_player_attacks", 0, false, false},
        {K::Object, 15, "obj_slowing_ray", "", 0, false, false},
        {K::Object, 16, "obj_health", "", 0, false, false},
        {K::Object, 18, "obj_turret_ak", "obj_par_turret", 0, false, false},
        {K::Object, 20, "obj_powerup_bomb", "obj_par_powerup", 0, false, false},
        {K::Object, 25, "obj_zombie", "obj_par_zombie", 0, false, false},
        {K::Object, 28, "obj_mother_zombie", "obj_par_zombie", 0, false, false},
        {K::Object, 29, "obj_zombie_explosive", "obj_par_zombie", 0, false, false},
        {K::Object, 30, "obj_zombie_explosive_hit_box", "", 0, false, false},
        {K::Object, 31, "obj_zombie_bomb", "obj_par_enemy", 0, false, false},
        {K::Object, 32, "obj_dead_zombie", "", 0, false, false},
        {K::Object, 33, "obj_spawner", "", 0, false, false},
        {K::Object, 35, "obj_blood", "obj_par_harmful", 0, false, false},
        {K::Object, 37, "obj_fire", "obj_par_harmful", 0, false, false},
        {K::Object, 38, "obj_hay_on_fire", "obj_par_solid", 0, false, false},
        {K::Object, 46, "obj_crate", "obj_par_solid", 0, false, false},
        {K::Object, 48, "obj_door", "", 0, false, false},
        {K::Object, 53, "obj_invisible_wall", "obj_par_solid", 0, false, false},
        {K::Object, 75, "obj_crate_broken", "", 0, false, false},
        {K::Object, 92, "obj_wood_floor", "", 0, false, false},
        {K::Object, 97, "obj_intro", "", 0, false, false},
        {K::Object, 103, "obj_mnu_save_files", "obj_par_title", 0, false, false},
        {K::Object, 105, "obj_btn_delete_save", "obj_par_button", 0, false, false},
        {K::Object, 106, "obj_mnu_save_name", "obj_par_title", 0, false, false},
        {K::Object, 118, "obj_btn_op_save_name", "obj_par_button", 0, false, false},
        {K::Object, 124, "obj_btn_p2_save_file", "obj_par_button_arrowed", 0, false, false},
        {K::Object, 149, "obj_save_file_export", "", 0, false, false},
        {K::Object, 151, "obj_mnu_dead", "obj_par_title", 0, false, false},
        {K::Object, 152, "obj_hud", "", 0, false, false},
        {K::Object, 153, "obj_pause", "", 0, false, false},
        {K::Object, 154, "obj_btn_retry", "obj_par_button", 0, false, false},
        {K::Object, 160, "obj_view_fix", "", 0, false, false},
        {K::Object, 161, "obj_html_bug_fix", "", 0, false, false},
        {K::Object, 162, "obj_btn_back", "obj_par_button", 0, false, false},
        {K::Object, 164, "obj_par_button", "", 0, false, false},
        {K::Object, 165, "obj_par_button_arrowed", "obj_par_button", 0, false, false},
        {K::Object, 168, "obj_par_enemy", "obj_par_harmful", 0, false, false},
        {K::Object, 170, "obj_par_harmful", "", 0, false, false},
        {K::Object, 171, "obj_par_player_attacks", "", 0, false, false},
        {K::Object, 173, "obj_par_solid", "", 0, false, false},
        {K::Object, 174, "obj_par_title", "", 0, false, false},
        {K::Object, 175, "obj_par_turret", "", 0, false, false},
        {K::Object, 176, "obj_par_zombie", "obj_par_enemy", 0, false, false},
        {K::Sprite, 0, "spr_player", nullptr, 4, true, false},
        {K::Sprite, 166, "spr_button", nullptr, 3, true, false},
        // The mini-map's icons: the HUD draws image 2 of each.
        {K::Sprite, 8, nullptr, nullptr, 3, false, false},
        {K::Sprite, 9, nullptr, nullptr, 3, false, false},
        {K::Sprite, 10, nullptr, nullptr, 3, false, false},
        {K::Sprite, 41, nullptr, nullptr, 3, false, false},
        {K::Sprite, 142, "spr_key", nullptr, 3, true, false},
        {K::Sprite, 14, nullptr, nullptr, 7, true, false},
        {K::Sprite, 15, nullptr, nullptr, 7, true, false},
        {K::Sprite, 18, nullptr, nullptr, 5, false, false},
        {K::Sprite, 21, nullptr, nullptr, 5, false, false},
        {K::Sprite, 22, nullptr, nullptr, 16, true, false},
        {K::Sprite, 23, nullptr, nullptr, 8, true, false},
        {K::Sprite, 24, nullptr, nullptr, 8, true, false},
        {K::Sprite, 26, nullptr, nullptr, 5, true, false},
        {K::Sprite, 27, nullptr, nullptr, 4, false, false},
        {K::Sprite, 34, nullptr, nullptr, 4, false, false},
        {K::Sprite, 36, nullptr, nullptr, 3, true, false},
        {K::Sprite, 37, nullptr, nullptr, 2, false, false},
        {K::Sprite, 45, nullptr, nullptr, 3, true, false},
        {K::Sprite, 49, nullptr, nullptr, 3, true, false},
        {K::Sprite, 58, nullptr, nullptr, 4, false, false},
        {K::Sprite, 74, nullptr, nullptr, 4, false, false},
        {K::Sprite, 78, nullptr, nullptr, 5, true, true},
        {K::Sprite, 81, nullptr, nullptr, 3, false, true},
        {K::Sprite, 82, nullptr, nullptr, 1, false, true},
        {K::Sprite, 109, nullptr, nullptr, 9, true, true},
        {K::Sprite, 114, nullptr, nullptr, 1, false, true},
        {K::Sprite, 129, nullptr, nullptr, 1, false, true},
        {K::Sprite, 133, nullptr, nullptr, 1, false, true},
        {K::Background, 0, nullptr, nullptr, 0, false, true},
        {K::Background, 16, nullptr, nullptr, 0, false, true},
        {K::Background, 26, "bg_pointer", nullptr, 0, false, false},
        {K::Background, 39, nullptr, nullptr, 0, false, true},
        {K::Background, 59, nullptr, nullptr, 0, false, false},
        {K::Sound, 0, "snd_en_nuke", nullptr, 0, false, false},
        {K::Sound, 28, "snd_en_game_intro", nullptr, 0, false, false},
        {K::Sound, 44, "snd_es_objective_complete", nullptr, 0, false, false},
        {K::Sound, 45, "snd_heart_beat", nullptr, 0, false, false},
        {K::Sound, 53, "snd_music_8", nullptr, 0, false, false},
        {K::Sound, 57, "snd_gun", nullptr, 0, false, false},
        {K::Sound, 84, "snd_jukebox", nullptr, 0, false, false},
        {K::Font, 0, "fnt_title", nullptr, 0, false, false},
        {K::Font, 1, "fnt_heading", nullptr, 0, false, false},
        {K::Font, 2, "fnt_text", nullptr, 0, false, false},
        {K::Path, 0, nullptr, nullptr, 0, false, false},
        {K::Path, 8, nullptr, nullptr, 0, false, false},
        {K::Timeline, 0, "tml_babyzombie_spawn", nullptr, 0, false, false},
        {K::Timeline, 1, "tml_heart_rhythm", nullptr, 0, false, false},
    };
    // Built once before the loop, as it has to see all sprites and backgrounds before a single
    // page can be called unshared.
    const std::map<int16_t, int> uses = PageUses();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.index));
        // Reset for each row, so a name left from the row before cannot satisfy the check after
        // the switch.
        const char* name = nullptr;
        switch (r.kind) {
            case K::Object: {
                // Has to stop the test here, since the object's data is dereferenced two lines on.
                ASSERT_TRUE(Object_Exists(r.index));
                name = Object_GetName(r.index);
                const int32_t parent = Object_Data(r.index)->m_ParentIndex;
                // A negative parent index means no parent and is turned into "", the table's mark
                // for none; looking up a name for it would be wrong.
                EXPECT_EQ(parent < 0 ? std::string() : std::string(Object_GetName(parent)),
                          r.parent);
                break;
            }
            case K::Sprite: {
                ASSERT_TRUE(Sprite_Exists(r.index));
                name = Sprite_GetName(r.index);
                const CSprite* s = Sprite_Data(r.index);
                // Exact counts fail on an added sub-image as well as on a missing one; the others
                // may grow. Sprite 166 must have 3, while sprite 8 may have 3 or more.
                if (r.exact) {
                    EXPECT_EQ(s->GetCount(), r.minimumFrames);
                } else {
                    EXPECT_GE(s->GetCount(), r.minimumFrames);
                }
                // The flag has to hold for each frame, not just the first: sprite 109, with 9
                // frames and ownPage set, needs nine pages that nothing else uses.
                for (int32_t k = 0; k < s->GetCount(); ++k)
                    EXPECT_EQ(OwnPage(s->GetFramePageEntry(k), uses), r.ownPage) << "frame " << k;
                break;
            }
            case K::Background:
                ASSERT_TRUE(Background_Exists(r.index));
                name = Background_GetName(r.index);
                // A background has a single page entry, so there is no frame loop and the row's
                // minimumFrames of 0 is not looked at.
                EXPECT_EQ(OwnPage(Background_Data(r.index)->GetPageEntry(), uses), r.ownPage);
                break;
            case K::Sound:
                EXPECT_TRUE(Audio_Exists(r.index));
                name = Audio_GetName(r.index);
                break;
            case K::Font:
                // No separate existence check: a font, like a timeline below, is judged by its
                // name alone, and a null name is caught after the switch.
                name = Font_GetName(r.index);
                break;
            case K::Path:
                ASSERT_NE(Path_Data(r.index), nullptr);
                // The paths bound to, 0 and 8, must be closed, so that their end joins up with
                // their start.
                EXPECT_TRUE(Path_Data(r.index)->GetClosed());
                name = Path_GetName(r.index);
                break;
            case K::Timeline:
                name = TimeLine_GetName(r.index);
                break;
        }
        ASSERT_NE(name, nullptr);
        // Rows without a name still need the resource to have some name, which the line above has
        // checked. Comparing with a null expectation would fail instead of accepting any name.
        if (r.name) {
            EXPECT_STREQ(name, r.name);
        }
    }
    // Guards the read of element 0 below; the shader is expected at index 0.
    ASSERT_FALSE(ShaderAssets.assets.empty());
    EXPECT_EQ(ShaderAssets.assets[0].name, "shd_game");
    // Pins a gap: the index right after spr_key (142) must hold no sprite.
    EXPECT_EQ(Sprite_Exists(143), false);
    // The blocks pick one of five models and textures by their frame: the
    // block's sprite has exactly five.
    const int32_t blockSprite = Object_Data(42)->m_SpriteIndex;
    // The sprite is reached through the object, so the check follows the object if it is given
    // another sprite. An object without a valid sprite stops here, before the dereference.
    ASSERT_TRUE(Sprite_Exists(blockSprite));
    EXPECT_EQ(Sprite_Data(blockSprite)->GetCount(), 5);
    // A flame (object 37) lives one step per sub-image of its own sprite.
    const int32_t flameSprite = Object_Data(37)->m_SpriteIndex;
    ASSERT_TRUE(Sprite_Exists(flameSprite));
    // Ten sub-images make ten steps, a third of a second at the levels' 30 steps per second.
    EXPECT_EQ(Sprite_Data(flameSprite)->GetCount(), 10);
    // Index 85 follows snd_jukebox (84), the highest sound in the table, and must be free.
    EXPECT_FALSE(Audio_Exists(85));
}

// Room 0 holds the controller before the intro; every level room one camera,
// display, pause controller and player 1 at speed 30; menu rooms run at 60.
TEST_F(CatalogueTest, EveryRoomHoldsItsFixedInstances) {
    // The loop below uses 48 as a literal, so a different count has to end the test before it
    // starts.
    ASSERT_EQ(Room_Count(), 48);
    ASSERT_EQ(Room_OrderCount(), 48);
    EXPECT_STREQ(Room_GetName(0), "rm_intro");
    EXPECT_STREQ(Room_GetName(31), "rm_onslaught_facility");
    EXPECT_STREQ(Room_GetName(47), "rm_survival_desert");
    for (int32_t room = 0; room < 48; ++room) {
        SCOPED_TRACE(Room_GetName(room));
        // The play order must equal the index order, so the next room in order is the index plus
        // one.
        EXPECT_EQ(Room_OrderAt(room), room);
        const CRoom* r = Room_Data(room);
        ASSERT_NE(r, nullptr);
        // The map answers how many of each object there are, the vector in which order they are
        // listed. Both use the object's own name, so an instance of a child object does not count
        // for its parent.
        std::map<std::string, int> count;
        std::vector<std::string> order;
        // A room may have no instance list. Both containers then stay empty, which a menu room
        // passes and a level fails.
        if (r->m_pInstanceEntries) {
            for (const RoomInstanceEntry& e : *r->m_pInstanceEntries) {
                ++count[Object_GetName(e.objectIndex)];
                order.push_back(Object_GetName(e.objectIndex));
            }
        }
        if (room == 0) {
            // Compares the whole list, so an extra instance in room 0 fails as much as a swapped
            // order.
            EXPECT_EQ(order, (std::vector<std::string>{"obj_score_control", "obj_intro"}));
            EXPECT_EQ(r->m_speed, 60);
        } else if (room < 15) {
            // Rooms 1 to 14 are the menus. They must not hold a second controller; the levels, 15
            // to 47, are not checked for one.
            EXPECT_EQ(r->m_speed, 60);
            EXPECT_EQ(count.count("obj_score_control"), 0u);
        } else {
            EXPECT_EQ(r->m_speed, 30);
            EXPECT_TRUE(r->m_enableViews);
            // Other instances may be present, but each of these exactly once. For a missing one
            // count[] inserts 0, so it shows up as 0 against 1, and a second obj_player fails too.
            for (const char* fixed : {"obj_cam", "obj_hud", "obj_pause", "obj_player"})
                EXPECT_EQ(count[fixed], 1) << fixed;
        }
    }
}

// The mini-map: the radar disc (sprite 6 at 0.4) spans the 40 units round
// its centre that the icons lie within, and every icon the HUD places there
// (image 2 of its sprite, at the row's scale) is a small mark that fits in
// it, not a menu button's face or a mask's square.
TEST_F(CatalogueTest, TheMiniMapsSpritesFitItsDisc) {
    const CSprite* radar = Sprite_Data(6);
    ASSERT_NE(radar, nullptr);
    // A reach of 40 units to each side needs 80 across, so at scale 0.4 the sprite must be at
    // least 200 pixels wide, and as high below.
    EXPECT_GE(radar->m_width * 0.4, 80);
    EXPECT_GE(radar->m_height * 0.4, 80);
    // Pairs a sprite with the scale it is drawn at, because the limit applies to the drawn size
    // and not to the sprite's own.
    struct Icon {
        int32_t sprite;
        double scale;
    };
    // Enemies, the five weapon pick-ups, power-ups, health packs, the
    // defended crate.
    const Icon icons[] = {{9, 1},    {47, 0.2}, {48, 0.2}, {45, 0.2}, {46, 0.2},
                          {49, 0.2}, {10, 1},   {41, 0.4}, {8, 1}};
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.sprite);
        const CSprite* s = Sprite_Data(icon.sprite);
        ASSERT_NE(s, nullptr);
        // Images count from 0, so drawing image 2 takes three of them. With fewer, the image
        // number would wrap round to an earlier picture.
        EXPECT_GE(s->GetCount(), 3);
        // At most 16 units as drawn: a sprite at scale 1 may be 16 pixels wide, one at 0.4 up to
        // 40, and a weapon at 0.2 up to 80.
        EXPECT_LE(s->m_width * icon.scale, 16);
        EXPECT_LE(s->m_height * icon.scale, 16);
    }
}

}  // namespace
