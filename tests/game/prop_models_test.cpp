// The prop model scripts read back through the recorded vertex built-ins:
// per model its vertex count, bounds, normals of unit length whose side
// every triangle winds counter-clockwise toward, and the spot values the
// lists are known by; then the loader's order, handles and rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/vertex_buffer.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/prop_model_capture.h"
#include "tests/game/prop_model_names.h"

namespace {

// Runs model scripts on the harness and checks what they write. Build calls a script, the recorded
// built-in calls are parsed by CapturedVertices into one list per model handle, and the handle the
// script left in its global picks the list to return. The tests then check whole lists, single
// vertices or measured shapes. The loader test skips Build and parses the log itself, because one
// call there fills many models.
class PropModelsTest : public GameHarness {
protected:
    // The base set-up comes first, since the instance is looked up in what it prepares. A missing
    // instance is a fatal failure here, so the test body does not run with a null self.
    void SetUp() override {
        GameHarness::SetUp();
        self = First("obj_score_control");
        ASSERT_NE(self, nullptr);
        HarnessAnswers.calls.clear();
        HarnessAnswers_RecordRendering();
    }
    // The vertices the script wrote into the model in the global.
    std::vector<CapturedVertex> Build(CompiledScriptFn script, const char* global) {
        // Without this, calls of an earlier build would stay in the log, and CapturedVertices
        // would append both sets of vertices to one list if a handle number came up twice.
        HarnessAnswers.calls.clear();
        RValue result;
        CallScript(script, self, self, result);
        EXPECT_EQ(result.val, 0);
        const auto models = CapturedVertices(HarnessAnswers.calls);
        // Read only after the call, because the script is what puts the new handle into the
        // global. It is cut to an int to match the map's key.
        const int model = static_cast<int>(GlobalReal(global));
        const auto it = models.find(model);
        // A script that wrote nothing under this handle gives an empty list, so the caller's size
        // check reports it instead of a lookup throwing.
        if (it == models.end()) return {};
        return it->second;
    }
    // The score control instance, passed to the scripts as both self and other.
    CInstance* self = nullptr;
};

// What one model must look like: lo and hi are the smallest and largest x, y and z over its
// vertices. The vertices are a plain triangle list, so each count is a multiple of three; 12 means
// four triangles. With normals false, the script must write no normal at all.
struct ModelCase {
    CompiledScriptFn script;
    const char* global;
    size_t vertices;
    double lo[3], hi[3];
    bool normals;
};

// Covers the snow pile, which the loader leaves out, but not each model the loader builds. The
// pine tree and the potted plant are measured in a test of their own, and the crate, for one, has
// only its vertex count checked, in the loader test.
const ModelCase kModels[] = {
    {vtl_Script_scr_mod_bush, "mod_bush", 12, {-16, -16, 8}, {16, 16, 18}, true},
    {vtl_Script_scr_mod_big_leaves, "mod_big_leaves", 12, {-16, -16, 8}, {16, 16, 18}, true},
    {vtl_Script_scr_mod_mushroom, "mod_mushroom", 12, {-16, -16, 8}, {16, 16, 18}, true},
    {vtl_Script_scr_mod_bush_yellow_flower,
     "mod_bush_yellow_flower",
     12,
     {-16, -16, 8},
     {16, 16, 18},
     true},
    {vtl_Script_scr_mod_bush_red_fruit,
     "mod_bush_red_fruit",
     12,
     {-16, -16, 8},
     {16, 16, 18},
     true},
    {vtl_Script_scr_mod_metal_crate, "mod_metal_crate", 30, {-16, -16, 0}, {16, 16, 30}, true},
    {vtl_Script_scr_mod_bales, "mod_bales", 150, {-31.5505, -13.2339, 0}, {30.8, 13.2, 24}, true},
    {vtl_Script_scr_mod_cooler, "mod_cooler", 30, {-5, -9, 0}, {5, 9, 11}, true},
    {vtl_Script_scr_mod_desk, "mod_desk", 30, {-22, -13, 0}, {22, 13, 22}, true},
    {vtl_Script_scr_mod_door, "mod_door", 30, {-8, -8, 0}, {8, 8, 28}, true},
    {vtl_Script_scr_mod_couch,
     "mod_couch",
     108,
     {-32.5, -14.0625, 0},
     {32.5, 14.0625, 16.875},
     true},
    {vtl_Script_scr_mod_beach_umbrella,
     "mod_beach_umbrella",
     30,
     {-28, -39.4792, 0},
     {28, 13.1436, 49.3339},
     true},
    {vtl_Script_scr_mod_big_rock, "mod_big_rock", 96, {-2, -2, 0}, {218, 136, 70}, true},
    {vtl_Script_scr_mod_car, "mod_car", 60, {-40, -20, 0}, {40, 20, 20}, true},
    {vtl_Script_scr_mod_car_2, "mod_car_2", 60, {-40, -20, 0}, {40, 20, 20}, true},
    {vtl_Script_scr_mod_car_3, "mod_car_3", 60, {-40, -20, 0}, {40, 20, 20}, true},
    {vtl_Script_scr_mod_cactus, "mod_cactus", 135, {-6.68, -3.2946, 0}, {3.8834, 3.8834, 18}, true},
    {vtl_Script_scr_mod_fire_hydrant,
     "mod_fire_hydrant",
     177,
     {-7.5, -7.26, 0},
     {7.5, 7.5, 21},
     true},
    {vtl_Script_scr_mod_light_pole,
     "mod_light_pole",
     204,
     {-10, -9.5106, 0},
     {60, 9.5106, 90},
     true},
    {vtl_Script_scr_mod_tree,
     "mod_tree",
     33,
     {-18.3848, -18.3848, 0},
     {18.3848, 18.3848, 43},
     true},
    {vtl_Script_scr_mod_palm_tree,
     "mod_palm_tree",
     54,
     {-15.3054, -12.2579, 0},
     {9.4128, 13.5839, 23.7277},
     true},
    {vtl_Script_scr_mod_round_bale,
     "mod_round_bale",
     66,
     {-19.5335, -20, -0.0889},
     {19.4559, 20, 38.096},
     true},
    {vtl_Script_scr_mod_tractor, "mod_tractor", 345, {-44.5096, -25, 1.3397}, {45, 25, 50}, true},
    {vtl_Script_scr_mod_road_block, "mod_road_block", 54, {-7, -22, 0}, {7, 22, 22}, true},
    {vtl_Script_scr_mod_terminal, "mod_terminal", 48, {-24, -13.5, 0}, {24, 13.5, 24}, true},
    {vtl_Script_scr_mod_snow_pile, "mod_snow_pile", 138, {-38, -70, 1}, {41, 76, 22}, true},
    {vtl_Script_scr_mod_water_raft,
     "mod_water_raft",
     84,
     {-15.8571, -17.1587, 0},
     {17.6, 17.1587, 4},
     true},
    {vtl_Script_scr_mod_zombie_spawner,
     "mod_zombie_spawner",
     81,
     {-47.53, -53.1693, 0},
     {44.55, 44.62, 41.58},
     true},  // spike bases reach past the plate
    {vtl_Script_scr_mod_ground_fog, "mod_ground_fog", 30, {0, 0, 2}, {1, 1, 22}, false},
    {vtl_Script_scr_mod_light_pole_light,
     "mod_light_pole_light",
     24,
     {9, -54, 30},
     {115, 50, 64},
     false},
};

// A direction that is not scaled to unit length; users of Cross need only its sign or divide by
// its length themselves.
struct PropVec {
    double x, y, z;
};

// The product of the edges a to b and a to c. It points to the side from which a, b, c run
// counter-clockwise: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1). Swapping two corners turns it
// round, which is how a triangle wound the wrong way is noticed. Corners in one line give zero.
PropVec Cross(const CapturedVertex& a, const CapturedVertex& b, const CapturedVertex& c) {
    const PropVec e{b.x - a.x, b.y - a.y, b.z - a.z}, f{c.x - a.x, c.y - a.y, c.z - a.z};
    return {e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
}

// One pass over the vertices gathers the bounds and checks colour and normals; a second pass takes
// them three at a time for the winding. A wrong count ends the test at once, as the triangle loop
// relies on complete triples.
TEST_F(PropModelsTest, EveryModelHasItsCountBoundsNormalsAndWinding) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.global);
        const std::vector<CapturedVertex> list = Build(c.script, c.global);
        ASSERT_EQ(list.size(), c.vertices);
        // Starts far outside any model's size, so the first vertex replaces both limits on each
        // axis.
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (const CapturedVertex& v : list) {
            const double p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            // A vertex written without a colour call keeps the captured default of -1 for colour
            // and alpha, so it fails here as well.
            EXPECT_EQ(v.colour, 16777215);
            EXPECT_EQ(v.alpha, 1);
            EXPECT_EQ(v.hasNormal, c.normals);
            if (c.normals) {
                // The tolerance follows from the four decimals. Each component can be off by
                // 0.00005, which moves the length by at most about 0.00005 times the square root
                // of 3, or 0.000087.
                EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1, 1e-4);
            }
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-9) << k;
            EXPECT_NEAR(hi[k], c.hi[k], 1e-9) << k;
        }
        // Without normals the captured components stay 0, so the sum below would be 0 and fail for
        // each triangle.
        if (!c.normals) continue;
        for (size_t t = 0; t < list.size(); t += 3) {
            const PropVec n = Cross(list[t], list[t + 1], list[t + 2]);
            double along = 0;
            // The three corner normals are summed before the sign is tested. A smoothed normal may
            // lean away from one of its triangles, as long as the three together point to the side
            // the triangle winds toward.
            for (size_t k = t; k < t + 3; ++k)
                along += n.x * list[k].nx + n.y * list[k].ny + n.z * list[k].nz;
            EXPECT_GT(along, 0) << "triangle " << t / 3 + 1;
        }
    }
    EXPECT_EQ(Errors(), "");
}

// Captured positions are already rounded to four decimals, so the tolerance only has to absorb
// floating-point noise. Two different literals are at least 0.0001 apart and cannot be confused.
bool AtPosition(const CapturedVertex& v, double x, double y, double z) {
    return std::abs(v.x - x) < 1e-9 && std::abs(v.y - y) < 1e-9 && std::abs(v.z - z) < 1e-9;
}

// Normals are compared with ==, which works because the capture divides a whole number by 10000:
// 8751 / 10000 gives the same double as the literal 0.8751. A value that was not rounded this way
// would need a tolerance.
TEST_F(PropModelsTest, SmoothedNormalsMatchTheKnownValues) {
    const struct {
        CompiledScriptFn script;
        const char* global;
        double x, y, z, nx, ny, nz;
    } spots[] = {
        // The smoothing counts triangles, so these two are not mirror images.
        {vtl_Script_scr_mod_couch, "mod_couch", 30, 11.25, 0, 0.8751, 0.4402, -0.2009},
        {vtl_Script_scr_mod_couch, "mod_couch", 30, -11.25, 0, 0.4376, -0.8804, -0.183},
        {vtl_Script_scr_mod_couch, "mod_couch", 31.25, -12.1875, 7.5, 0.6881, -0.6857, 0.2374},
        {vtl_Script_scr_mod_couch, "mod_couch", 31.25, -4.6875, 7.5, 0.9423, 0.3144, -0.115},
        {vtl_Script_scr_mod_couch, "mod_couch", 21.25, -4.6875, 7.5, -1, 0, 0},
        {vtl_Script_scr_mod_couch, "mod_couch", -21.25, -4.6875, 7.5, 1, 0, 0},
        {vtl_Script_scr_mod_beach_umbrella, "mod_beach_umbrella", 0, -17.9561, 49.3339, 0, -0.342,
         0.9397},
        {vtl_Script_scr_mod_beach_umbrella, "mod_beach_umbrella", 28, -13.1678, 36.1782, 0.4469,
         -0.3395, 0.8276},
        {vtl_Script_scr_mod_beach_umbrella, "mod_beach_umbrella", 0, 13.1436, 45.7547, -0.0145,
         0.1143, 0.9933},
        {vtl_Script_scr_mod_beach_umbrella, "mod_beach_umbrella", 0, -39.4792, 26.6016, 0.0145,
         -0.7261, 0.6875},
        {vtl_Script_scr_mod_beach_umbrella, "mod_beach_umbrella", 17.5, -32.9013, 28.9957, 0.3108,
         -0.6183, 0.7218},
        {vtl_Script_scr_mod_round_bale, "mod_round_bale", 19.4559, -20, 13.2615, 0.9197, 0,
         -0.3927},
        {vtl_Script_scr_mod_round_bale, "mod_round_bale", 19.4559, 20, 13.2615, 0.9964, 0, -0.0851},
        {vtl_Script_scr_mod_round_bale, "mod_round_bale", 8.3665, 20, -0.0889, 0.7692, 0, -0.639},
        {vtl_Script_scr_mod_road_block, "mod_road_block", -7, 22, 0, 0, 1, 0},
        {vtl_Script_scr_mod_snow_pile, "mod_snow_pile", 4.5, 33.75, 22, 0.4339, 0.0544, 0.8993},
        {vtl_Script_scr_mod_snow_pile, "mod_snow_pile", 4.5, 3.375, 22, 0.3638, -0.0002, 0.9315},
        {vtl_Script_scr_mod_snow_pile, "mod_snow_pile", -18, 76, 1, -0.1116, 0.1193, 0.9866},
        {vtl_Script_scr_mod_water_raft, "mod_water_raft", 17.6, 0, 0, 0.6494, 0.1042, 0.7533},
        {vtl_Script_scr_mod_water_raft, "mod_water_raft", 8.0804, 10.1325, 4, -0.0466, -0.0424,
         0.998},
        {vtl_Script_scr_mod_water_raft, "mod_water_raft", 5.8906, -7.3866, 0, -0.5588, 0.5086,
         0.655},
        {vtl_Script_scr_mod_plant_potted, "mod_plant_potted", 10, 0, -11, 0.9808, 0.1888, 0.049},
        {vtl_Script_scr_mod_plant_potted, "mod_plant_potted", 9, 0, 9, 0.9808, -0.1888, 0.049},
        {vtl_Script_scr_mod_plant_potted, "mod_plant_potted", 4.5, 7.7942, 9, 0.6539, 0.755, 0.049},
        {vtl_Script_scr_mod_plant_potted, "mod_plant_potted", 2.9568, -2.112, 10.88, 0, 0.3581,
         0.9337},
        {vtl_Script_scr_mod_pine_tree, "mod_pine_tree", -4.29, 11.22, 9.9, -0.0084, 0.2354, 0.9719},
        {vtl_Script_scr_mod_pine_tree, "mod_pine_tree", 0.2112, -2.7456, 25.74, 0.4735, 0, 0.8808},
        {vtl_Script_scr_mod_fire_hydrant, "mod_fire_hydrant", 0, -6, 18, -0.1572, -0.8765, 0.455},
        {vtl_Script_scr_mod_fire_hydrant, "mod_fire_hydrant", 2.2042, 1.5, 6.7162, 0.9511, 0,
         -0.309},
        {vtl_Script_scr_mod_fire_hydrant, "mod_fire_hydrant", 3.5665, 1.5, 10.9088, 0.9971, 0,
         0.0765},
        {vtl_Script_scr_mod_light_pole, "mod_light_pole", -8.1, 0, 5, -0.62, 0.1502, 0.7701},
        {vtl_Script_scr_mod_light_pole, "mod_light_pole", -3.5355, 0, 73.5355, -0.9193, 0.0247,
         0.3927},
        {vtl_Script_scr_mod_light_pole, "mod_light_pole", 60, 0, 61.9239, 0.9364, 0.3024, 0.1779},
    };
    // The script runs afresh for each row, so rows do not depend on their order and can be added
    // anywhere.
    for (const auto& s : spots) {
        SCOPED_TRACE(std::string(s.global) + " " + std::to_string(s.x) + " " + std::to_string(s.y));
        // A position shared with another smoothing group (a cap, an end)
        // carries that group's normal there too.
        int found = 0;
        // Build returns its list by value, and the range-for keeps that temporary alive until the
        // loop ends.
        for (const CapturedVertex& v : Build(s.script, s.global))
            if (AtPosition(v, s.x, s.y, s.z) && v.nx == s.nx && v.ny == s.ny && v.nz == s.nz)
                ++found;
        EXPECT_GT(found, 0);
    }
    // The pole's end corner (55, 0, 71.9239): the rule gives ny 0.325551...,
    // written 0.3256; the value quoted beside the rule reads 0.3255.
    for (const CapturedVertex& v : Build(vtl_Script_scr_mod_light_pole, "mod_light_pole")) {
        if (!AtPosition(v, 55, 0, 71.9239)) continue;
        EXPECT_EQ(v.nx, 0.6247);
        // Accepts 0.3256 as written and 0.3255 as quoted. The two differ by 0.0001, and the extra
        // 0.01e-4 keeps a rounding error in the subtraction from failing the test.
        EXPECT_NEAR(v.ny, 0.3255, 1.01e-4);
        EXPECT_EQ(v.nz, 0.7098);
    }
}

// Picks vertices by index, so it fails when a list is reordered even though the shape, count and
// bounds stay the same. The indices count vertices from 0: divided by 3 they give the triangle,
// and the remainder gives the corner in it.
TEST_F(PropModelsTest, LiteralListsKeepTheirOrderAndTextures) {
    const std::vector<CapturedVertex> cone =
        Build(vtl_Script_scr_mod_light_pole_light, "mod_light_pole_light");
    ASSERT_EQ(cone.size(), 24u);
    for (size_t k = 0; k < cone.size(); ++k) {
        EXPECT_EQ(cone[k].v, 0);
        // Indices 2, 5, 8 and so on are the third corners. All 24 / 3 = 8 triangles meet in this
        // one point, which carries the same u each time.
        if (k % 3 == 2) {
            EXPECT_TRUE(AtPosition(cone[k], 51, 0, 64)) << k;
            EXPECT_EQ(cone[k].u, 0.01);
        }
    }
    EXPECT_TRUE(AtPosition(cone[0], 9, 18, 30));
    EXPECT_TRUE(AtPosition(cone[1], 22, -35, 30));
    const std::vector<CapturedVertex> fog = Build(vtl_Script_scr_mod_ground_fog, "mod_ground_fog");
    EXPECT_TRUE(AtPosition(fog.front(), 1, 1, 2));
    EXPECT_TRUE(AtPosition(fog.back(), 1, 1, 22));
    // The fog spans 0 to 1 in both x and y, so a position serves directly as its texture
    // coordinate.
    for (const CapturedVertex& v : fog) EXPECT_TRUE(v.u == v.x && v.v == v.y);
    // The rock's halfway texture values, written differently in one triangle.
    const std::vector<CapturedVertex> rock = Build(vtl_Script_scr_mod_big_rock, "mod_big_rock");
    for (size_t k = 0; k < rock.size(); ++k) {
        // Counted from 1, so triangle 5 is vertices 12 to 14 and triangle 21 is vertices 60 to 62.
        // The values in question, 0.21875 and 0.74375, lie exactly between two four-decimal
        // numbers; one triangle has the other neighbour, and the test holds both spellings.
        const size_t triangle = k / 3 + 1;
        if (AtPosition(rock[k], 30, 30, 50)) {
            EXPECT_EQ(rock[k].v, triangle == 21 ? 0.2188 : 0.2187);
        }
        if (AtPosition(rock[k], 8, 104, 0)) {
            EXPECT_EQ(rock[k].v, triangle == 5 ? 0.7437 : 0.7438);
        }
    }
    // The cactus: the high arm's first vertex and corner B2 of the low arm's
    // second side.
    const std::vector<CapturedVertex> cactus = Build(vtl_Script_scr_mod_cactus, "mod_cactus");
    // Guards the fixed indices below, the highest of which is 108. The trunk's vertices come
    // before index 45, where the high arm starts.
    ASSERT_EQ(cactus.size(), 135u);
    EXPECT_TRUE(AtPosition(cactus[45], -1.4665, 0, 10.308));
    EXPECT_EQ(cactus[45].nx, 0.8989);
    EXPECT_EQ(cactus[45].ny, 0.2334);
    EXPECT_EQ(cactus[45].nz, 0.3707);
    EXPECT_EQ(cactus[45].u, 0.8296);
    EXPECT_TRUE(AtPosition(cactus[108], 0.7436, 0.1317, 3.4806));
    EXPECT_EQ(cactus[108].u, 0.7969);
    EXPECT_EQ(cactus[108].v, 0.2813);
    EXPECT_TRUE(AtPosition(cactus[2], 0.5705, 3.2946, 13));
    EXPECT_EQ(cactus[5].nx, 0.038);  // the trunk's apex
    EXPECT_EQ(cactus[5].nz, 0.9993);
    // Normals come from the placed corners, not the rounded ones: the
    // trunk's B4 and the high arm's apex.
    EXPECT_TRUE(AtPosition(cactus[28], 0.0352, -1.6473, 0));
    EXPECT_EQ(cactus[28].nx, 0.5199);
    EXPECT_EQ(cactus[28].ny, -0.8445);
    EXPECT_EQ(cactus[28].nz, -0.1284);
    EXPECT_TRUE(AtPosition(cactus[50], -6.5, 0, 17.7942));
    EXPECT_EQ(cactus[50].nx, -0.4667);
    EXPECT_EQ(cactus[50].nz, 0.8844);
    // First and last vertices of the hydrant and the light pole.
    const std::vector<CapturedVertex> hydrant =
        Build(vtl_Script_scr_mod_fire_hydrant, "mod_fire_hydrant");
    const std::vector<CapturedVertex> pole = Build(vtl_Script_scr_mod_light_pole, "mod_light_pole");
    // Each row holds x, y, z, then the normal, then u and v. The rows point into the hydrant and
    // pole lists, so those must stay alive and unchanged while the table is in use.
    const struct {
        const CapturedVertex* v;
        double p[8];
    } ends[] = {
        {&hydrant.front(), {0, -6, 0, 0.2354, -0.9719, 0, 0.5547, 0.7031}},
        {&hydrant.back(), {0, 0, 15, 0, 0, 1, 0.5547, 0.7031}},
        {&pole.front(), {-10, 0, 0, -0.9117, -0.2208, 0.3465, 0.85, 0.9531}},
        {&pole.back(), {58.1, 0, 71.9239, 0.649, -0.2096, 0.7313, 0.15, 0.2339}},
    };
    for (const auto& e : ends) {
        const CapturedVertex& v = *e.v;
        const double got[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
        // The loop variable is a reference into the table, so subtracting the table's start gives
        // the row number for the message.
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(got[k], e.p[k], 1e-12) << &e - ends << " " << k;
    }
    // The road block's ends: the two corners at z = 9 of one end differ,
    // and the sides are not mirror images.
    const std::vector<CapturedVertex> block =
        Build(vtl_Script_scr_mod_road_block, "mod_road_block");
    // A corner is stored once for each triangle that uses it, and its normal depends on the face
    // it is smoothed with. The position alone would be ambiguous: (-4, 22, 9) is vertex 2 facing
    // +y and vertex 50 facing -x. Hence the rows select by index.
    const struct {
        size_t index;
        double n[3];
    } blockSpots[] = {
        {2, {0, 0.9941, 0.1081}},    // (-4, 22, 9) in the +y end
        {5, {0, 0.9763, 0.2163}},    // (4, 22, 9) in the +y end
        {24, {0.9713, 0, 0.238}},    // (4, 22, 9) in the +x side
        {50, {-0.9875, 0, 0.1576}},  // (-4, 22, 9) in the -x side
        {0, {0, 1, 0}},              // (7, 22, 0) in the +y end
        {29, {0.9487, 0, 0.3162}},   // (7, -22, 0) in the +x side
    };
    for (const auto& b : blockSpots) {
        SCOPED_TRACE(b.index);
        EXPECT_EQ(block[b.index].nx, b.n[0]);
        EXPECT_EQ(block[b.index].ny, b.n[1]);
        EXPECT_EQ(block[b.index].nz, b.n[2]);
    }
    // Tractor: the rear wheel's first tread corner, the hood's +y side.
    const std::vector<CapturedVertex> tractor = Build(vtl_Script_scr_mod_tractor, "mod_tractor");
    EXPECT_TRUE(AtPosition(tractor[30], -5.5126, 15, 15.501));
    EXPECT_EQ(tractor[30].nx, 0.9264);
    EXPECT_EQ(tractor[30].nz, -0.3765);
    EXPECT_TRUE(AtPosition(tractor[7], 2, 10, 44.5));  // b of the +y side
    EXPECT_EQ(tractor[7].nx, 0.0458);
    EXPECT_EQ(tractor[7].ny, 0.9989);
    EXPECT_EQ(tractor[7].nz, -0.0104);
    // Vertices 186 and 188 are the first and third corners of the same triangle. Their normals
    // lean opposite ways along x, so a single flat normal for the whole triangle would fail.
    EXPECT_EQ(tractor[186].nx, -0.1707);  // chassis top at T+
    EXPECT_EQ(tractor[188].nx, 0.2425);   // and at F
    // The snow pile's projected texture.
    const std::vector<CapturedVertex> snow = Build(vtl_Script_scr_mod_snow_pile, "mod_snow_pile");
    EXPECT_TRUE(AtPosition(snow[1], 4.5, 33.75, 22));
    // Projected coordinates may pass 1 and are kept as they come, not wrapped back into 0 to 1.
    EXPECT_EQ(snow[1].u, 1.1786);
    EXPECT_EQ(snow[1].v, 2.6991);
    // The spawner's third vertex is spike 1's apex; every spike's second
    // triangle takes apex u 0.3662.
    const std::vector<CapturedVertex> spawner =
        Build(vtl_Script_scr_mod_zombie_spawner, "mod_zombie_spawner");
    // Five spikes of 15 vertices fill indices 0 to 74, which leaves six vertices after them.
    ASSERT_EQ(spawner.size(), 81u);
    EXPECT_TRUE(AtPosition(spawner[2], -29.997, -14.85, 41.58));
    EXPECT_EQ(spawner[2].u, 0.2263);
    EXPECT_EQ(spawner[2].v, 0.8875);
    EXPECT_TRUE(AtPosition(spawner[3], -39.7444, -18.1107, 0));
    // Offset 5 within a spike is the third corner of its second triangle; for the last spike that
    // is index 4 * 15 + 5 = 65.
    for (int spike = 0; spike < 5; ++spike) EXPECT_EQ(spawner[spike * 15 + 5].u, 0.3662);
    EXPECT_TRUE(AtPosition(spawner[80], 43.65, 44.62, 0));
    // Couch texels are sixtieths rounded to four decimals.
    const std::vector<CapturedVertex> couch = Build(vtl_Script_scr_mod_couch, "mod_couch");
    // 21/60 is 0.35 exactly, while 5/60 is 0.08333... and is cut to 0.0833.
    EXPECT_EQ(couch[0].u, 0.35);
    EXPECT_EQ(couch[0].v, 0.0833);
    // The bales' second box has its texture turned half round.
    const std::vector<CapturedVertex> bales = Build(vtl_Script_scr_mod_bales, "mod_bales");
    EXPECT_TRUE(AtPosition(bales[30], 18.8, -10.8, 12));
    EXPECT_EQ(bales[30].u, 1);
    EXPECT_EQ(bales[30].v, 1);
    // Every box's turn, by the texture of its top's first two corners (the
    // unturned (0, 0) and (1, 0)): the first and fourth unturned, the third
    // and fifth turned a quarter each way.
    const struct {
        // Counted from 0. Each box takes 30 vertices, so box 4 starts at 120 and the five make up
        // the 150. The position is that of the box's first vertex; u0, v0 and u1, v1 belong to its
        // first and second.
        int box;
        double x, y, z;
        double u0, v0, u1, v1;
    } turns[] = {{0, 3.6, -13.2, 12, 0, 0, 1, 0},         {1, 18.8, -10.8, 12, 1, 1, 0, 1},
                 {2, -10.4, -12, 12, 0, 1, 0, 0},         {3, 12.0625, -12.5162, 24, 0, 0, 1, 0},
                 {4, -31.5505, -11.1501, 12, 1, 0, 1, 1}};
    ASSERT_GE(bales.size(), 150u);
    for (const auto& t : turns) {
        SCOPED_TRACE(t.box + 1);
        const CapturedVertex& first = bales[static_cast<size_t>(t.box) * 30];
        const CapturedVertex& second = bales[static_cast<size_t>(t.box) * 30 + 1];
        EXPECT_TRUE(AtPosition(first, t.x, t.y, t.z));
        EXPECT_EQ(first.u, t.u0);
        EXPECT_EQ(first.v, t.v0);
        EXPECT_EQ(second.u, t.u1);
        EXPECT_EQ(second.v, t.v1);
    }
    // The desk's top starts just outside the texture.
    const std::vector<CapturedVertex> desk = Build(vtl_Script_scr_mod_desk, "mod_desk");
    // The slightly negative value must survive; clamping it to 0 would fail here.
    EXPECT_EQ(desk[24].u, -0.0025);
}

// The cards and leaves laid out within their stated measures: per quad
// (a, b, c, d) the heights, edge lengths, heading, reach or length and
// bend; every normal of unit length on the side the quad winds toward.
struct QuadMeasure {
    // The inner and outer edge lengths, the heading in degrees from +x toward +y, and the bend in
    // degrees between the quad's two triangles. The fourth value depends on the table: for pine
    // cards it is the horizontal distance from the axis to the middle of the outer edge, for
    // leaves the length in space between the middles of both edges.
    double inner, outer, heading, reachOrLength, bend;
};

double Distance(const CapturedVertex& a, const CapturedVertex& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Splits the quad along a-c and takes the angle between the normals of its halves. Both halves are
// wound the same way round, so a flat quad gives 0 and not 180. Rounding can push the cosine just
// above 1, where acos returns NaN, hence the min.
double PlaneAngle(const CapturedVertex& a, const CapturedVertex& b, const CapturedVertex& c,
                  const CapturedVertex& d) {
    const PropVec n1 = Cross(a, b, c), n2 = Cross(c, d, a);
    const double dot = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
    const double l1 = std::sqrt(n1.x * n1.x + n1.y * n1.y + n1.z * n1.z);
    const double l2 = std::sqrt(n2.x * n2.x + n2.y * n2.y + n2.z * n2.z);
    return std::acos(std::min(1.0, dot / (l1 * l2))) * 180 / M_PI;
}

// The shorter way round between two headings. Adding 540 keeps the value given to fmod positive
// for atan2 results and table headings of 0 to 359. A card at 330 comes out of atan2 as -30: -30 -
// 330 + 540 = 180, less 180 is 0. A plain difference would be 360.
double HeadingDifference(double a, double b) {
    double d = std::fmod(a - b + 540, 360) - 180;
    return std::abs(d);
}

TEST_F(PropModelsTest, PineCardsAndPottedLeavesKeepTheirMeasures) {
    const std::vector<CapturedVertex> pine = Build(vtl_Script_scr_mod_pine_tree, "mod_pine_tree");
    // Nine vertices come first, then 12 cards of 6 vertices: 9 + 72 = 81.
    ASSERT_EQ(pine.size(), 81u);
    const QuadMeasure cards[12] = {
        {8.25, 9.2459, 89, 11.39, 0.6}, {8.25, 8.2592, 330, 12.28, 2.1},
        {8.25, 8.25, 208, 12.27, 0},    {6.6, 6.5971, 30, 10.67, 2.6},
        {6.6, 6.2787, 271, 10.46, 1.3}, {6.6, 5.7036, 147, 10.19, 1.1},
        {5.28, 5.3211, 0, 7.91, 3.7},   {5.28, 5.1789, 240, 8.46, 2.5},
        {5.28, 5.28, 116, 7.94, 0},     {4.224, 3.6673, 302, 6.3, 3.3},
        {4.224, 3.908, 179, 6.43, 3.1}, {4.224, 4.0691, 61, 6.28, 2.6},
    };
    // Three cards share a tier, so k / 3 selects the heights. The outer edge is the lower one in
    // each tier, as with 9.9 against 12.54, so the cards slope down away from the trunk.
    const double tierIn[4] = {12.54, 19.14, 25.74, 32.34}, tierOut[4] = {9.9, 15.18, 21.78, 27.72};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k + 1);
        // A card is two triangles. The first gives a, b and c; d, the corner it lacks, is the
        // middle vertex of the second, at offset 4. Here a-b is the outer edge and c-d the inner
        // one.
        const CapturedVertex &a = pine[9 + 6 * k], &b = pine[9 + 6 * k + 1],
                             &c = pine[9 + 6 * k + 2], &d = pine[9 + 6 * k + 4];
        EXPECT_EQ(a.z, tierOut[k / 3]);
        EXPECT_EQ(b.z, tierOut[k / 3]);
        EXPECT_EQ(c.z, tierIn[k / 3]);
        EXPECT_EQ(d.z, tierIn[k / 3]);
        EXPECT_NEAR(Distance(c, d), cards[k].inner, 1e-3);
        EXPECT_NEAR(Distance(a, b), cards[k].outer, 1e-3);
        const double ox = (a.x + b.x) / 2, oy = (a.y + b.y) / 2;
        const double ix = (c.x + d.x) / 2, iy = (c.y + d.y) / 2;
        // The inner edge must be centred almost on the trunk's axis, which is x = y = 0.
        EXPECT_LT(std::hypot(ix, iy), 0.37);
        EXPECT_LT(HeadingDifference(std::atan2(oy - iy, ox - ix) * 180 / M_PI, cards[k].heading),
                  1);
        EXPECT_NEAR(std::hypot(ox, oy), cards[k].reachOrLength, 0.01);
        EXPECT_NEAR(PlaneAngle(a, b, c, d), cards[k].bend, 0.1);
        EXPECT_EQ(a.u, 0.9956);
        EXPECT_EQ(b.u, 0);
        EXPECT_EQ(c.v, 1);
        EXPECT_GT(a.nz, 0);
    }
    const std::vector<CapturedVertex> plant =
        Build(vtl_Script_scr_mod_plant_potted, "mod_plant_potted");
    // The 8 leaves of 6 vertices follow 54 others: 54 + 48 = 102.
    ASSERT_EQ(plant.size(), 102u);
    const QuadMeasure leaves[8] = {
        {7.04, 7.0767, 270, 18.23, 5.8},   {6.336, 6.3768, 229, 16.98, 5.9},
        {6.6528, 6.6528, 175, 17.51, 0},   {5.3223, 5.3222, 130, 14.5, 0},
        {6.3867, 6.3867, 89, 16.46, 0},    {5.9396, 5.9396, 44, 15.97, 0},
        {6.1178, 6.1272, 354, 15.94, 4.1}, {4.8942, 4.9308, 314, 12.58, 7},
    };
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k + 1);
        // The leaves use another corner order than the pine cards: a-d is the inner edge and b-c
        // the outer one.
        const CapturedVertex &a = plant[54 + 6 * k], &b = plant[54 + 6 * k + 1],
                             &c = plant[54 + 6 * k + 2], &d = plant[54 + 6 * k + 4];
        EXPECT_NEAR(Distance(a, d), leaves[k].inner, 2e-3);
        EXPECT_NEAR(Distance(b, c), leaves[k].outer, 2e-3);
        const double ix = (a.x + d.x) / 2, iy = (a.y + d.y) / 2;
        const double ox = (b.x + c.x) / 2, oy = (b.y + c.y) / 2;
        EXPECT_LT(std::hypot(ix, iy), 2.7);
        EXPECT_LT(HeadingDifference(std::atan2(oy - iy, ox - ix) * 180 / M_PI, leaves[k].heading),
                  1);
        // Measured in space, not on the ground as for the cards. The inner edge's height is taken
        // from a alone.
        const double length = std::sqrt((ox - ix) * (ox - ix) + (oy - iy) * (oy - iy) +
                                        std::pow((b.z + c.z) / 2 - a.z, 2));
        EXPECT_NEAR(length, leaves[k].reachOrLength, 0.01);
        EXPECT_NEAR(PlaneAngle(a, b, c, d), leaves[k].bend, 0.6);
        EXPECT_EQ(a.u, 0.505);
        EXPECT_EQ(c.u, 1);
        EXPECT_EQ(b.v, 1);
        // Up and toward the axis.
        EXPECT_GT(a.nz, 0);
        // Multiplies the horizontal part of the normals at a and c by the outward positions of
        // their edges. A negative sum means that they point back toward the axis.
        EXPECT_LT(a.nx * ix + a.ny * iy + c.nx * ox + c.ny * oy, 0);
    }
    // Goes through the complete lists, including the vertices before the first card and leaf. It
    // is stricter than the winding check on the other models: each single corner normal must lie
    // on the winding side, not just the sum of three.
    for (const auto* list : {&pine, &plant}) {
        for (size_t t = 0; t < list->size(); t += 3) {
            const PropVec n = Cross((*list)[t], (*list)[t + 1], (*list)[t + 2]);
            for (size_t k = t; k < t + 3; ++k) {
                const CapturedVertex& v = (*list)[k];
                EXPECT_GT(n.x * v.nx + n.y * v.ny + n.z * v.nz, 0) << t / 3;
                EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1, 1e-4);
            }
        }
    }
}

// The vertex count of each model of kPropModelNames.
const int kLoadedCounts[kPropModelNames.size()] = {12,  12, 12, 12, 33, 135, 60, 60, 60,  204, 24,  177, 96,
                               102, 30, 81, 12, 12, 30,  30, 30, 30,  30,  150, 66,  345,
                               54,  30, 30, 48, 84, 81,  12, 54, 108, 4,   4,   4};

// Loads the models once, keeps their handles and vertex lists, then lets the controller rebuild
// them and compares. The first handles have to be saved, because the globals hold new ones
// afterwards.
TEST_F(PropModelsTest, TheLoaderBuildsEveryModelInOrderAndAgainAfterAFocusLoss) {
    // A marker that a loader building this model would overwrite; it is checked again after the
    // load.
    SetGlobal("mod_snow_pile", -7);
    HarnessAnswers.calls.clear();
    RValue result;
    CallScript(vtl_Script_scr_load_models, self, self, result);
    EXPECT_EQ(result.val, 0);
    const auto first = CapturedVertices(HarnessAnswers.calls);
    std::set<double> handles;
    std::vector<double> firstHandles;
    for (int k = 0; k < 38; ++k) {
        SCOPED_TRACE(kPropModelNames[k]);
        const double h = GlobalReal(kPropModelNames[k]);
        handles.insert(h);
        firstHandles.push_back(h);
        const CVertexBuffer* buffer = GetVertexBuffer(static_cast<int32_t>(h));
        // Fatal, because the next check reads through the pointer.
        ASSERT_NE(buffer, nullptr);
        // Taken from the buffer itself and not from the recorded calls, so it shows what was
        // really stored.
        EXPECT_EQ(buffer->vertexCount, kLoadedCounts[k]);
        // Built in the order of the list: each handle after the one before.
        if (k > 0) {
            // Rising handles stand for build order only while new buffers get higher numbers than
            // those made before them.
            EXPECT_GT(h, firstHandles[k - 1]);
        }
    }
    EXPECT_EQ(handles.size(), 38u);
    EXPECT_EQ(GlobalReal("mod_snow_pile"), -7);
    // Equal lists from the same script into two models.
    EXPECT_EQ(first.at(int(GlobalReal("mod_crate"))).size(),
              first.at(int(GlobalReal("mod_crate_cracked"))).size());

    // The controller's focus-loss rebuild: every model destroyed, then built
    // again with the same vertex lists; no old buffer stays alive.
    HarnessAnswers.calls.clear();
    // Imitates the loss of focus. The log was cleared just before, so what is parsed after the
    // steps comes from the rebuild and not from the first load. The rebuild has to be finished
    // within these 61 steps.
    HarnessAnswers.pausedNextStep = true;
    Step(61);
    const auto second = CapturedVertices(HarnessAnswers.calls);
    for (int k = 0; k < 38; ++k) {
        SCOPED_TRACE(kPropModelNames[k]);
        const double h = GlobalReal(kPropModelNames[k]);
        ASSERT_NE(GetVertexBuffer(static_cast<int32_t>(h)), nullptr);
        // Each list is found under its own handle: the saved one in the first log, the global's
        // present one in the second. The same model may well have different numbers in the two.
        const auto& before = first.at(static_cast<int>(firstHandles[k]));
        const auto& after = second.at(static_cast<int>(h));
        ASSERT_EQ(before.size(), after.size());
        // Compares one position, one normal and one texture component of each vertex, in writing
        // order.
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].x, after[i].x);
            EXPECT_EQ(before[i].nz, after[i].nz);
            EXPECT_EQ(before[i].u, after[i].u);
        }
    }
    for (double h : firstHandles) {
        // A freed handle number may be given out again, and looking it up then finds a new, living
        // model. Only numbers that no model holds now must lead to no buffer.
        bool reused = false;
        for (int k = 0; k < 38; ++k) reused = reused || GlobalReal(kPropModelNames[k]) == h;
        if (!reused) {
            EXPECT_EQ(GetVertexBuffer(static_cast<int32_t>(h)), nullptr) << h;
        }
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
