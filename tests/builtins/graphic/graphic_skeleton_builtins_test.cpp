// Skeleton built-ins: each one's road for an instance without a skeleton or
// a sprite that is not a skeleton sprite, and with the test skeleton its
// tracks, skins, slots, lists, bone maps, bounds and drawings. Also the
// corner-id switch registered beside the sprite names: the corners of a
// quad told apart in the low bits of red and blue.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/device.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room_draw.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/skeleton_fixture.h"

namespace {

// Calls the skeleton built-ins by name and checks their results as text, the instance fields they
// change and the vertices they emit. Most cases wrap the fixture's skeleton in a sprite, put its
// index in a local instance and make the calls as that instance. The first such call makes the
// skeleton and later ones work on the same one, so the order of calls within a case matters.
// Drawing cases read their vertices from a BatchCapture, where a Take yields what was drawn since
// the one before. The built-in table, the skeleton hooks and the corner-id switch are shared
// state, set up and put back around each case.
class SkeletonBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        saved = Skeletons.hooks;
        // A fixed rate makes frame numbers predictable: at 30 frames a second, 0.5 s is frame 15.
        // The old hooks are copied first so that TearDown can put them back.
        Skeletons.hooks.frameRate = [] { return 30.0; };
    }
    void TearDown() override {
        Skeletons.hooks = saved;
        // The corner-id case turns the switch on and never off, so it is cleared here for the
        // cases that follow.
        GraphicsDevice.cornerIds = false;
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // Passes the instance for both instance arguments. Results become text so that numbers and
    // strings can be compared in one form, "-1" as well as "idle".
    std::string Text(CInstance* self, const char* name, std::vector<RValue> args = {}) {
        return ResultText(CallBuiltinAs(self, self, name, std::move(args)));
    }
    // A skeleton sprite of the test skeleton (its document as given).
    static int32_t SkeletonSprite(const std::string& json = skeleton_fixture::Json()) {
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        // No loader runs, so the kind, the frame count and the skeleton are filled in by hand; the
        // built-ins tell a skeleton sprite from a plain one by such fields.
        s->m_kind = SPRITE_KIND_SKELETON;
        s->m_numb = kSkeletonFrameCount;
        // Ownership moves from the fixture's pointer to the sprite: release gives it up without
        // deleting, and reset takes it over.
        s->m_pSkeletonSprite.reset(skeleton_fixture::Load(json).release());
        return index;
    }
    // Items are turned to text whatever their type, so a map handle comes out as its number, which
    // the slot-data case reads back with stoi.
    static std::vector<std::string> ListTexts(int32_t list) {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < Ds.lists.Get(list)->Size(); ++i)
            texts.push_back(ResultText(*Ds.lists.Get(list)->GetItem(i)));
        return texts;
    }

    CSkeletonHooks saved;
};

TEST_F(SkeletonBuiltins, WithoutASkeletonEachGivesItsFailureResult) {
    CInstance self{0, 0, 100001, -1, false};
    // A value other than 0 is needed here, because restarting an animation sets the image index to
    // 0 and would otherwise go unseen.
    self.i_imageindex = 3;
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* result;
    };
    // The failure results differ and scripts can see them: skeleton_animation_set gives 0 where
    // its _ext form gives -1, and getters of names give empty text.
    const Row rows[] = {
        {"skeleton_animation_set", {S("walk")}, "0"},
        {"skeleton_animation_get", {}, ""},
        {"skeleton_animation_get_ext", {N(1)}, ""},
        {"skeleton_animation_mix", {S("a"), S("b"), N(0.5)}, "-1"},
        {"skeleton_animation_set_ext", {S("walk"), N(0)}, "-1"},
        {"skeleton_animation_get_duration", {S("walk")}, "0"},
        {"skeleton_animation_get_frame", {N(0)}, "-1"},
        {"skeleton_skin_get", {}, ""},
        {"skeleton_attachment_set", {S("slot"), N(3)}, "-1"},
        {"skeleton_attachment_get", {S("slot")}, ""},
        {"skeleton_attachment_create", {S("a")}, "-1"},
        {"skeleton_bone_data_get", {S("root"), N(0)}, "-1"},
        {"draw_skeleton", {N(-1)}, "-1"},
        {"draw_skeleton_instance", {N(100001)}, "-1"},
        {"skeleton_get_num_bounds", {}, "0"},
    };
    for (const Row& r : rows) EXPECT_EQ(Text(&self, r.name, r.args), r.result) << r.name;
    // Nothing restarted the instance's animation.
    EXPECT_EQ(self.i_imageindex, 3);
    // Built-ins that return arrays keep their shape without a skeleton: four elements here, and
    // below a 0 followed by an empty text, so indexing them still works.
    const RValue minmax = CallBuiltinAs(&self, &self, "skeleton_get_minmax");
    ASSERT_TRUE(minmax.IsArray());
    EXPECT_EQ(minmax.pArray->m_Rows[0].m_Length, 4);
    const RValue bounds = CallBuiltinAs(&self, &self, "skeleton_get_bounds", {N(0)});
    ASSERT_TRUE(bounds.IsArray());
    ASSERT_EQ(bounds.pArray->m_Rows[0].m_Length, 2);
    EXPECT_EQ(bounds.pArray->m_Rows[0].m_Elements[0].val, 0);
    EXPECT_EQ(ResultText(bounds.pArray->m_Rows[0].m_Elements[1]), "");
    // These failures are silent, unlike those of the list built-ins in the next case, which raise
    // an error.
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(SkeletonBuiltins, ListsReportASpriteThatIsNoSkeleton) {
    const int32_t sprite = Sprite_AddNew();
    // The message is kept apart from the name because its prefix can differ: skeleton_slot_data
    // reports under skeleton_slot_map.
    const struct {
        const char* name;
        const char* message;
    } rows[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (const auto& r : rows) {
        // No list is made for handle 0, yet the error expected is the one about the sprite.
        EXPECT_EQ(CallBuiltin(r.name, {N(sprite), N(0)}).val, -1) << r.name;
        EXPECT_TRUE(Raised(r.message)) << r.name;
    }
}

TEST_F(SkeletonBuiltins, TracksSkinsAndSlotsOfTheSelfInstancesSkeleton) {
    CInstance self{0, 0, 100001, -1, false};
    self.i_spriteindex = SkeletonSprite();
    // 7 is a marker: a call that restarts the image turns it to 0, and one that leaves it alone
    // keeps 7.
    self.i_imageindex = 7;
    // The first call makes the skeleton.
    EXPECT_EQ(Text(&self, "skeleton_animation_set", {S("idle")}), "1");
    EXPECT_EQ(self.i_imageindex, 0);
    EXPECT_EQ(Text(&self, "skeleton_animation_get"), "idle");
    EXPECT_EQ(Text(&self, "skeleton_animation_get_duration", {S("idle")}), "2");
    // 30 frames at the hooked rate of 30 a second make "wave" one second long.
    EXPECT_EQ(Text(&self, "skeleton_animation_get_frames", {S("wave")}), "30");
    self.i_imageindex = 7;
    EXPECT_EQ(Text(&self, "skeleton_animation_set_ext", {S("wave"), N(1)}), "1");
    // Only track 0 drives the image index, so starting "wave" on track 1 leaves the marker.
    EXPECT_EQ(self.i_imageindex, 7);
    EXPECT_EQ(Text(&self, "skeleton_animation_get_ext", {N(1)}), "wave");
    // The setter itself answers 0. Frame 45 of a 30-frame animation wraps round: 45 - 30 = 15,
    // which the getter then reports.
    EXPECT_EQ(Text(&self, "skeleton_animation_set_frame", {N(1), N(45)}), "0");
    EXPECT_EQ(Text(&self, "skeleton_animation_get_frame", {N(1)}), "15");
    // An unknown name leaves the track but restarts the image, through
    // either name (on track 0).
    EXPECT_EQ(self.i_imageindex, 7);
    // The 1 means that there was a skeleton to act on, not that the name was found; only asking
    // for the current animation shows that "idle" stayed.
    EXPECT_EQ(Text(&self, "skeleton_animation_set", {S("fly")}), "1");
    EXPECT_EQ(self.i_imageindex, 0);
    EXPECT_EQ(Text(&self, "skeleton_animation_get"), "idle");
    self.i_imageindex = 7;
    EXPECT_EQ(Text(&self, "skeleton_animation_set_ext", {S("fly"), N(0)}), "1");
    EXPECT_EQ(self.i_imageindex, 0);
    EXPECT_EQ(Text(&self, "skeleton_animation_get"), "idle");
    EXPECT_EQ(Text(&self, "skeleton_animation_clear", {N(0)}), "0");
    EXPECT_EQ(Text(&self, "skeleton_animation_get"), "");
    // An empty track of an existing skeleton gives frame 0, whereas an instance without a skeleton
    // gives -1.
    EXPECT_EQ(Text(&self, "skeleton_animation_get_frame", {N(0)}), "0");
    EXPECT_EQ(Text(&self, "skeleton_skin_set", {S("blue")}), "1");
    EXPECT_EQ(Text(&self, "skeleton_skin_get"), "blue");
    EXPECT_EQ(Text(&self, "skeleton_attachment_set", {S("body"), S("hitbox")}), "1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("body")}), "hitbox");
    // The hitbox now in the body slot is a bounding box, so it counts as one; emptying the slot
    // below brings the count back to 0.
    EXPECT_EQ(Text(&self, "skeleton_get_num_bounds"), "1");
    // A sprite index naming no sprite empties the slot.
    EXPECT_EQ(Text(&self, "skeleton_attachment_set", {S("body"), N(999)}), "1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("body")}), "");
    EXPECT_EQ(Text(&self, "skeleton_get_num_bounds"), "0");
    const RValue bounds = CallBuiltinAs(&self, &self, "skeleton_get_bounds", {N(0)});
    ASSERT_EQ(bounds.pArray->m_Rows[0].m_Length, 2);
    // Registered with one argument, it reads eight: with fewer it gives -1.
    EXPECT_EQ(Text(&self, "skeleton_attachment_create", {S("patch")}), "-1");
    EXPECT_EQ(Text(&self, "skeleton_collision_draw_set", {N(1)}), "1");
    EXPECT_TRUE(self.i_skeleton->drawCollision);
    EXPECT_FALSE(Error_Occurred());
}

// The draw hook below captures nothing, so it leaves what it saw here.
CInstance* g_drawnWhileDrawing = nullptr;

// draw_self marks its instance as the one being drawn while the skeleton
// drawer runs (it poses that instance's own skeleton), and clears it after.
TEST_F(SkeletonBuiltins, DrawSelfMarksItsInstanceWhileTheSkeletonDraws) {
    CInstance self{0, 0, 100001, -1, false};
    self.i_spriteindex = SkeletonSprite();
    // TearDown restores Skeletons.hooks but not these drawing hooks, so the case saves and
    // restores them itself.
    const CSkeletonSpriteHooks savedDraw = SkeletonSpriteHooks;
    g_drawnWhileDrawing = nullptr;
    // The mark is read inside the hook because it is gone once draw_self returns. If the hook
    // never ran, the pointer would stay null and the first check would fail.
    SkeletonSpriteHooks.draw = [](CSkeletonSprite*, int32_t, uint32_t, float, float, float, float,
                                  float, float) { g_drawnWhileDrawing = RoomDraw.drawnInstance; };
    CallBuiltinAs(&self, &self, "draw_self");
    SkeletonSpriteHooks = savedDraw;
    EXPECT_EQ(g_drawnWhileDrawing, &self);
    EXPECT_EQ(RoomDraw.drawnInstance, nullptr);
}

TEST_F(SkeletonBuiltins, ASpriteMakesAnAttachmentNamedAfterIt) {
    const int32_t page = GR_Texture_Create(8, 8, false, 0, 4);
    // Static, so that the address held by the sprite stays good after the case ends. The
    // initialiser runs once only, which is why the page is assigned separately on the next line.
    static ZKTPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
    entry.texturePage = static_cast<int16_t>(page);
    const int32_t patch = Sprite_AddNew();
    Sprite_Data(patch)->m_numb = 1;
    Sprite_Data(patch)->m_ppTPE = {&entry};
    CInstance self{0, 0, 100001, -1, false};
    self.i_spriteindex = SkeletonSprite();
    // A number in place of an attachment name is taken as a sprite index, and the attachment made
    // from it goes by the sprite's name.
    EXPECT_EQ(Text(&self, "skeleton_attachment_set", {S("arm"), N(patch)}), "1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("arm")}), Sprite_GetName(patch));
    EXPECT_EQ(Text(&self, "skeleton_attachment_create",
                   {S("bigger"), N(patch), N(0), N(0), N(0), N(2), N(2), N(0)}),
              "1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_set", {S("arm"), S("bigger")}), "1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("arm")}), "bigger");
    // The third argument is the frame; -1 lies outside the sprite's single frame, so nothing is
    // created.
    EXPECT_EQ(Text(&self, "skeleton_attachment_create",
                   {S("no"), N(patch), N(-1), N(0), N(0), N(1), N(1), N(0)}),
              "-1");
}

TEST_F(SkeletonBuiltins, ListsAppendNamesAndSlotMaps) {
    // The body slot without a setup attachment.
    std::string json = skeleton_fixture::Json();
    const std::string setup = ", \"attachment\": \"torso\"";
    // The text must match the fixture's document to the space: if find missed it, erase would
    // throw for a position past the end.
    json.erase(json.find(setup), setup.size());
    const int32_t sprite = SkeletonSprite(json);
    const int32_t list = Ds.lists.Store(new CDS_List());
    const RValue first = S("first");
    // An item already in the list shows that the built-ins append and do not clear it first.
    Ds.lists.Get(list)->Add(&first);
    // The result is -1 even when the list is filled, the same as on failure, so only the list's
    // contents tell the two apart.
    EXPECT_EQ(CallBuiltin("skeleton_animation_list", {N(sprite), N(list)}).val, -1);
    CallBuiltin("skeleton_skin_list", {N(sprite), N(list)});
    EXPECT_EQ(ListTexts(list),
              (std::vector<std::string>{"first", "wave", "idle", "default", "blue"}));
    Ds.lists.Get(list)->Clear();
    CallBuiltin("skeleton_slot_data", {N(sprite), N(list)});
    const std::vector<std::string> maps = ListTexts(list);
    ASSERT_EQ(maps.size(), 2u);
    // Each item is the handle of a map describing one slot. A slot without a setup attachment says
    // "(none)" and does not drop the key.
    EXPECT_EQ(DsMapText(std::stoi(maps[0])), "attachment=(none) bone=body name=body");
    EXPECT_EQ(DsMapText(std::stoi(maps[1])), "attachment=limb bone=arm name=arm");
    // The sprite is good this time and the handle after the list's names nothing, so the error is
    // about the data structure.
    EXPECT_EQ(CallBuiltin("skeleton_slot_data", {N(sprite), N(list + 1)}).val, -1);
    EXPECT_TRUE(Raised("Data structure with index does not exist."));
}

TEST_F(SkeletonBuiltins, BoneMapsAnswerForTheBoneAndTheMap) {
    CInstance self{0, 0, 100001, -1, false};
    self.i_spriteindex = SkeletonSprite();
    const int32_t map = CreateDsMapFromPairs(nullptr, 0);
    EXPECT_EQ(Text(&self, "skeleton_bone_data_get", {S("root"), N(map)}), "1");
    EXPECT_EQ(DsMapText(map), "angle=0 length=0 x=0 xscale=1 y=0 yscale=1");
    // An unknown bone with a good map, then a good bone with an unknown map: each call has one
    // thing wrong, and either gives 0.
    EXPECT_EQ(Text(&self, "skeleton_bone_data_get", {S("tail"), N(map)}), "0");
    EXPECT_EQ(Text(&self, "skeleton_bone_state_get", {S("arm"), N(map + 1)}), "0");
    EXPECT_EQ(Text(&self, "skeleton_bone_state_get", {S("arm"), N(map)}), "1");
    // The map still holds what the root call wrote, so the check looks for a key that the root's
    // data did not have.
    EXPECT_NE(DsMapText(map).find("parent=body"), std::string::npos);
}

// draw_skeleton poses the caller's own skeleton: a skin named as the current
// one leaves its slots, another puts them to the setup pose.
TEST_F(SkeletonBuiltins, DrawSkeletonGivesMinusOneAndKeepsSlotsForTheSameSkin) {
    CInstance self{0, 0, 100001, -1, false};
    self.i_spriteindex = SkeletonSprite();
    // The hitbox differs from the setup attachment, torso, so the slot later shows whether a draw
    // put it back to the setup pose.
    EXPECT_EQ(Text(&self, "skeleton_attachment_set", {S("body"), S("hitbox")}), "1");
    auto draw = [&](const char* skin) {
        return Text(&self, "draw_skeleton",
                    {N(self.i_spriteindex), S("wave"), S(skin), N(3), N(10), N(10), N(1), N(1),
                     N(0), N(0xFFFFFF), N(1)});
    };
    BatchCapture capture;
    EXPECT_EQ(draw("default"), "-1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("body")}), "hitbox");
    EXPECT_EQ(draw("blue"), "-1");
    EXPECT_EQ(Text(&self, "skeleton_attachment_get", {S("body")}), "torso");
    // The built-in gives -1 even when it draws, so the captured vertices are the proof that
    // something was drawn.
    EXPECT_FALSE(capture.Take().empty());
    EXPECT_EQ(Text(&self, "draw_skeleton_instance", {N(100001)}), "-1");
}

// Joins the vertices in drawing order, however they were split into batches; the index sums in the
// cases below rely on that order.
std::vector<CapturedVertex> AllVertices(const std::vector<CapturedDraw>& draws) {
    std::vector<CapturedVertex> all;
    for (const CapturedDraw& d : draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
}

// What a skeleton draws: each slot's attachment as triangles in the slot's
// colour (draw colour x skeleton x slot; alpha x 255 x both alphas); a
// region's corners top-left, top-right, bottom-right twice, bottom-left,
// top-left; a mesh's vertices by its triangles; a bounding box nothing. Its
// bounds: the box's four sides, then each polygon edge, the closing one too.
TEST_F(SkeletonBuiltins, ASkeletonDrawsItsSlotsInTheirColoursAndItsBoundsAsLines) {
    const std::shared_ptr<SkSkeletonData> data =
        Sprite_Data(SkeletonSprite())->m_pSkeletonSprite->Data();
    CSkeletonInstance s(data);
    // Frame 0, position 16, 56, both scales 1 and no rotation.
    const SkeletonPlacement at{0, 16, 56, 1, 1, 0};
    // The pose has to come before the slots are read: their attachments and vertex positions are
    // taken from it below.
    s.Update(at, nullptr);
    SkSkeleton& k = *s.Skeleton();
    SkSlot& arm = k.slots[1];
    const SkSlot& body = k.slots[0];
    arm.colour.r = 0.5f;
    arm.colour.a = 0.5f;
    // These stop the case, since the lines after them dereference both pointers.
    ASSERT_NE(arm.attachment, nullptr);
    ASSERT_NE(body.attachment, nullptr);
    const SkAttachment& limb = *arm.attachment;
    const SkAttachment& torso = *body.attachment;
    BatchCapture capture;
    // The colour has red in its low byte: 0x204080 is red 0x80, green 0x40 and blue 0x20.
    s.Draw(0x204080, 0.5f);
    const std::vector<CapturedVertex> v = AllVertices(capture.Take());
    // The mesh gives one vertex for each triangle index, and the region two triangles of three.
    ASSERT_EQ(v.size(), torso.triangles.size() + 6);
    std::vector<float> p(2 * static_cast<size_t>(torso.vertexCount));
    k.VertexPositions(body, torso, p.data());
    for (size_t i = 0; i < torso.triangles.size(); ++i) {
        SCOPED_TRACE(i);
        const size_t t = static_cast<size_t>(torso.triangles[i]);
        EXPECT_NEAR(v[i].x, p[2 * t], 1e-3);
        EXPECT_NEAR(v[i].y, p[2 * t + 1], 1e-3);
        EXPECT_EQ(v[i].u, torso.uvs[2 * t]);
        EXPECT_EQ(v[i].v, torso.uvs[2 * t + 1]);
        // The body slot keeps its full colour. Alpha is 0.5 x 255 = 127.5, cut down to 127, not
        // rounded.
        EXPECT_EQ(v[i].colour, 0x80u | 0x40u << 8 | 0x20u << 16 | 127u << 24);
    }
    float c[8];
    k.RegionVertices(arm, limb, c);
    // RegionVertices starts at the bottom-left, so index 1 is the top-left, 2 the top-right, 3 the
    // bottom-right and 0 the bottom-left.
    const int corner[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The body is slot 0 and draws first, so the arm's six vertices follow all of the mesh's.
        const CapturedVertex& r = v[torso.triangles.size() + static_cast<size_t>(i)];
        EXPECT_NEAR(r.x, c[2 * corner[i]], 1e-3);
        EXPECT_NEAR(r.y, c[2 * corner[i] + 1], 1e-3);
        EXPECT_EQ(r.u, limb.quadUVs[2 * corner[i]]);
        EXPECT_EQ(r.v, limb.quadUVs[2 * corner[i] + 1]);
        // The arm halves red, 0x80 to 0x40, and halves alpha again: 0.5 x 0.5 x 255 = 63.75, cut
        // down to 63. Green and blue stay as they were.
        EXPECT_EQ(r.colour, 0x40u | 0x40u << 8 | 0x20u << 16 | 63u << 24);
    }

    // A bounding box in the body's slot draws nothing; the bounds, in the
    // current colour, are its box and its polygon.
    s.SetAttachment("body", "hitbox", false);
    s.Update(at, nullptr);
    s.Draw(0xFFFFFF, 1);
    // Only the arm's region is left.
    EXPECT_EQ(AllVertices(capture.Take()).size(), 6u);
    float minX, minY, maxX, maxY;
    ASSERT_TRUE(s.GetMinMax(&minX, &minY, &maxX, &maxY));
    SkeletonBoundsInfo info;
    ASSERT_TRUE(s.GetBounds(0, &info));
    ASSERT_EQ(info.points.size(), 8u);
    s.DrawCollision();
    const std::vector<CapturedVertex> lines = AllVertices(capture.Take());
    // Four separate lines of two points each, so every corner appears twice: the minX side, the
    // maxY side, the maxX side and the minY side.
    std::vector<float> want = {minX, minY, minX, maxY, minX, maxY, maxX, maxY,
                               maxX, maxY, maxX, minY, maxX, minY, minX, minY};
    for (size_t q = 0; q < 4; ++q) {
        // The wrap closes the polygon: from point 3 the next is (3 + 1) % 4 = 0.
        const size_t next = (q + 1) % 4;
        for (float f : {info.points[2 * q], info.points[2 * q + 1], info.points[2 * next],
                        info.points[2 * next + 1]})
            want.push_back(f);
    }
    // Four box sides and four polygon edges make 8 lines, or 16 vertices.
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(lines[i].x, want[2 * i], 0.05) << i;
        EXPECT_NEAR(lines[i].y, want[2 * i + 1], 0.05) << i;
    }
}

// draw_skeleton_time poses at the frame of the time (0.5 s of "wave": frame
// 15); draw_skeleton_instance draws the source's attachments made from
// sprites, which the copy's skin would otherwise reset.
TEST_F(SkeletonBuiltins, TimedAndCopiedDrawingsPoseAsTheirSources) {
    const std::shared_ptr<SkSkeletonData> data =
        Sprite_Data(SkeletonSprite())->m_pSkeletonSprite->Data();
    const SkeletonPlacement at{0, 16, 56, 1, 1, 0};
    BatchCapture capture;
    Skeleton_DrawAtTime(data, "wave", nullptr, 0xFFFFFF, 0.5f, at, 1);
    const std::vector<CapturedVertex> timed = AllVertices(capture.Take());
    CSkeletonInstance reference(data);
    // The reference is posed by frame number alone: 0.5 s at 30 frames a second is frame 15.
    reference.Update({15, 16, 56, 1, 1, 0}, nullptr);
    float c[8];
    reference.Skeleton()->RegionVertices(reference.Skeleton()->slots[1],
                                         *reference.Skeleton()->slots[1].attachment, c);
    // Guards the subtraction below, which would wrap round on an unsigned size.
    ASSERT_GE(timed.size(), 6u);
    // The arm draws last, so its region is the final six vertices, and the first of them is corner
    // 1, held in c[2] and c[3].
    const CapturedVertex& first = timed[timed.size() - 6];  // the limb's top-left
    EXPECT_NEAR(first.x, c[2], 1e-3);
    EXPECT_NEAR(first.y, c[3], 1e-3);

    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t page = GR_Texture_Create_From_Pixels(16, 16, pixels.data(), pixels.size());
    // The entry covers 8 x 4 pixels of the page, a width that tells the patch from the limb.
    static ZKTPageEntry entry{0, 0, 8, 4, 0, 0, 8, 4, 8, 4, 0};
    entry.texturePage = static_cast<int16_t>(page);
    CSprite* patch = Sprite_Data(Sprite_AddNew());
    patch->m_numb = 1;
    patch->m_ppTPE = {&entry};
    CSkeletonInstance source(data);
    ASSERT_TRUE(source.CreateAttachmentFromSprite("patch", patch, 0, 0, 0, 1, 1, 0));
    source.SetAttachment("arm", "patch", true);
    Skeleton_DrawCopy(source, nullptr, nullptr, 0xFFFFFF, at, 1);
    const std::vector<CapturedVertex> copied = AllVertices(capture.Take());
    ASSERT_GE(copied.size(), 6u);
    // Start values beyond any position drawn here, so the first vertex replaces both.
    float left = 1e9f, right = -1e9f;
    for (size_t i = copied.size() - 6; i < copied.size(); ++i) {
        left = std::min(left, copied[i].x);
        right = std::max(right, copied[i].x);
    }
    EXPECT_NEAR(right - left, 8, 1e-3);  // the patch, not the 32-pixel limb
}

TEST_F(SkeletonBuiltins, CornerIdsMarkEachCornerInRedAndBlue) {
    const int32_t page = GR_Texture_Create(8, 8, false, 0, 4);
    ZKTPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(page)};
    const int32_t index = Sprite_AddNew();
    CSprite* s = Sprite_Data(index);
    s->m_numb = 1;
    s->m_width = s->m_height = 8;
    // The radius covers the 8 x 8 sprite from its corner, whose diagonal is about 11.3, and the
    // cull area set below holds the sprite at 10, 10.
    s->m_boundingRadius = 12;
    s->m_ppTPE = {&entry};
    Viewport.cull = {0, 0, 100, 100};
    BatchCapture capture;
    CallBuiltin("shader_enable_corner_id", {N(1)});
    CallBuiltin("draw_sprite", {N(index), N(0), N(10), N(10)});
    const auto draws = capture.Take();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 6u);
    // Top-left, top-right, bottom-right, -, bottom-left: red bit 0, blue bit 16.
    EXPECT_EQ(draws[0].vertices[0].colour & 0x10001u, 0x00000u);
    EXPECT_EQ(draws[0].vertices[1].colour & 0x10001u, 0x00001u);
    EXPECT_EQ(draws[0].vertices[2].colour & 0x10001u, 0x10000u);
    EXPECT_EQ(draws[0].vertices[4].colour & 0x10001u, 0x10001u);
    // TearDown does not reset the viewport, so the cull area is put back here.
    Viewport = CViewport{};
}

}  // namespace
