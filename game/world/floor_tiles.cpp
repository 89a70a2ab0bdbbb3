// The floor tiles: the first tile of each floor object to run its Create
// merges every tile of its object (those whose Create has not run yet
// included) into one frozen triangle list held in the object's global,
// destroys the others, and alone draws the model in every view. Raised
// kinds draw through a z translation kept in my_matrix. The indoor floor's
// nine frame models are built in walk_floor.cpp.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/batch_models.h"
#include "game/world/model_vertices.h"

namespace {

// Each floor object's Create, user event 0 and Draw hand a constant FloorKind row to the shared
// Build, Append and Draw. Build loops over the object's instances and fires user event 0 on each,
// which comes back through the Other_10 handlers into Append, so every tile adds its vertices with
// itself as self. What ties the steps together is the model id in the row's global, with -1
// meaning not built, plus my_matrix on instances of raised kinds and z on wood tiles. Append
// belongs between the begin and end calls in Build, and Draw relies on what Build has stored.
constexpr double kMatrixWorld = 2;
constexpr double kWoodRaised = 8;

// How a kind appends a tile: the shared floor script, or its own quad of
// half edge 64 (road: UVs to the scale; helicopter pad: UVs 0 to 1).
enum class Quad { FloorScript, Road, HeliPad };

// The model and texture members point at variable references, not at values, so the globals are
// looked up at each use and a model built after start-up is found.
struct FloorKind {
    int32_t object;
    const CompiledVariableRef* model;
    const CompiledVariableRef* texture;
    Quad quad;
    // OwnQuad multiplies this by the instance's scale: 64 gives an edge of 128 at scale 1 and of
    // 256 at scale 2.
    double half;
    double raised;  // 0: drawn with the identity world matrix
    const char* name;
};

const FloorKind kCement = {
    res::obj_cement, &uv::mod_cement, &uv::txt_cement, Quad::FloorScript, 32, 0, "mod_cement"};
const FloorKind kDirt = {
    res::obj_dirt, &uv::mod_dirt_floor, &uv::txt_dirt, Quad::FloorScript, 32, 0, "mod_dirt_floor"};
const FloorKind kGrass = {
    res::obj_grass,   &uv::mod_grass_floor, &uv::txt_grass, Quad::FloorScript, 32, 0,
    "mod_grass_floor"};
// The floor script gets z 0 for this kind; the height of 2 comes only from the world matrix when
// the model is drawn.
const FloorKind kGrassEdge = {
    res::obj_grass_edge, &uv::mod_grass_edge, &uv::txt_grass_edge, Quad::FloorScript, 8, 2,
    "mod_grass_edge"};
const FloorKind kHeliPad = {
    res::obj_heli_pad, &uv::mod_heli_pad, &uv::txt_heli_pad, Quad::HeliPad, 64, 2, "mod_heli_pad"};
const FloorKind kMetalMesh = {
    res::obj_metal_mesh, &uv::mod_metal_mesh, &uv::txt_metal_mesh, Quad::FloorScript, 16, 31,
    "mod_metal_mesh"};
const FloorKind kRoad = {res::obj_road,   &uv::mod_road_floor, &uv::txt_road, Quad::Road, 64, 0,
                         "mod_road_floor"};
const FloorKind kRock = {res::obj_rock, &uv::mod_rock, &uv::txt_rock, Quad::FloorScript, 32, 31,
                         "mod_rock"};
const FloorKind kSand = {
    res::obj_sand, &uv::mod_sand_floor, &uv::txt_sand, Quad::FloorScript, 32, 0, "mod_sand_floor"};
const FloorKind kSnow = {
    res::obj_snow, &uv::mod_snow_floor, &uv::txt_snow, Quad::FloorScript, 32, 0, "mod_snow_floor"};
const FloorKind kSnowEdge = {
    res::obj_snow_edge, &uv::mod_snow_edge, &uv::txt_snow_edge, Quad::FloorScript, 8, 2,
    "mod_snow_edge"};
// The row's raised stays 0 although some tiles stand higher: the height differs from tile to tile,
// so it goes into the vertices, whereas one matrix would lift the whole merged model.
const FloorKind kWood = {
    res::obj_wood_floor, &uv::mod_wood_floor, &uv::txt_wood_floor, Quad::FloorScript, 32, 0,
    "mod_wood_floor"};
// This object is not obj_wood_floor, so the wood tests in Build and Append pass it by and its
// tiles stay at z 0 even beside water.
const FloorKind kWoodVarnish = {res::obj_wood_varnish_floor,
                                &uv::mod_wood_varnish_floor,
                                &uv::txt_wood_varnish,
                                Quad::FloorScript,
                                32,
                                0,
                                "mod_wood_varnish_floor"};

RValue Real(double value) {
    return RValue::Real(value);
}

// Tests self's collision mask as if it stood at (x, y), without moving it; the numeric answer
// becomes a bool by the script rule that values above 0.5 are true.
bool PlaceMeeting(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    RValue hit;
    return Num(CallBuiltin(bf::place_meeting, self, other, hit, Real(x), Real(y), Real(object))) >
           0.5;
}

// A wood tile beside water at larger x and y, or beside a water edge at
// smaller x and y, is raised to the water's shore.
void SetWoodHeight(CInstance* tile, CInstance* other) {
    const double x = Num(GetVar(tile, bv::x)), y = Num(GetVar(tile, bv::y));
    double z = 0;
    // The one-unit shift catches neighbours that touch the tile without overlapping it. A tile at
    // (320, 160) asks for water at (321, 161), and only if that misses for a water edge at (319,
    // 159).
    if (PlaceMeeting(tile, other, x + 1, y + 1, res::obj_water) ||
        PlaceMeeting(tile, other, x - 1, y - 1, res::obj_water_edge))
        z = kWoodRaised;
    // Stored even when it is 0, because Append reads z from every wood tile.
    SetVar(tile, uv::z, Real(z));
}

// Runs in each tile's Create, but the merge happens only while the global model is -1; a tile that
// finds a model already there just gets its matrix.
void Build(CInstance* self, CInstance* other, const FloorKind& kind) {
    if (Num(GlobalVar(*kind.model)) == -1) {
        // Append takes the model from the global and not from this local, so the global has to
        // hold the new id before the loop fires its first event.
        const RValue model = BatchModel_Begin(self, other, GlobalVar(*kind.model), kind.name);
        // Taken before the loop so that the tile running this Create can be told apart from the
        // others by id.
        const double builderId = Num(GetVar(self, bv::id));
        // The loop rebinds these copies to each visited tile, while self and other keep meaning
        // the builder for the calls after it.
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, kind.object); with.More(); with.Next()) {
            // Must come before the user event, since Append writes the z stored here into the
            // tile's vertices.
            if (kind.object == res::obj_wood_floor) SetWoodHeight(it_self, it_other);
            BatchModel_UserEvent(it_self, it_other, 0);
            // A tile is destroyed only after its vertices are in the model. The builder is spared
            // because one instance has to remain to draw it.
            if (Num(GetVar(it_self, bv::id)) != builderId) BatchModel_Destroy(it_self, it_other);
        }
        // Closes the model once all tiles are in; nothing can be appended to it afterwards.
        BatchModel_End(self, other, model);
    }
    // Outside the merge on purpose: Draw reads my_matrix from its own instance, so any raised tile
    // that draws needs one, whether or not it built the model.
    if (kind.raised != 0) {
        RValue matrix;
        // Translation (0, 0, raised), no rotation and unit scale: for kMetalMesh a vertex at z 0
        // is drawn at z 31.
        CallBuiltin(bf::matrix_build, self, other, matrix, Real(0), Real(0), Real(kind.raised),
                    Real(0), Real(0), Real(0), Real(1), Real(1), Real(1));
        SetVar(self, uv::my_matrix, matrix);
    }
}

// The six vertices of a tile with half edge h at height z, UVs running to
// (uMax, vMax), each through the normal-texture vertex script.
void OwnQuad(CInstance* self, CInstance* other, const RValue& model, double h, bool unitUv) {
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double sx = Num(GetVar(self, bv::image_xscale));
    const double sy = Num(GetVar(self, bv::image_yscale));
    // A road's texture repeats with its size: scale (2, 1) gives UVs up to (2, 1). The pad
    // stretches one copy over the whole tile at any scale.
    const double u = unitUv ? 1 : sx, v = unitUv ? 1 : sy;
    // The instance's position is the centre of the quad. With x 200, y 100, h 64 and scale (2, 1),
    // l is 72, r 328, t 36 and b 164.
    const double l = x - h * sx, r = x + h * sx, t = y - h * sy, b = y + h * sy;
    // Two triangles sharing the diagonal from (l, t) to (r, b), both wound the same way; the list
    // has no indices, so those two corners are written twice.
    const double corners[6][4] = {{l, t, 0, 0}, {r, t, u, 0}, {r, b, u, v},
                                  {r, b, u, v}, {l, b, 0, v}, {l, t, 0, 0}};
    // The piece examines the model once in its constructor, for all six vertices of the tile.
    ModelPiece piece(self, other, model, ModelVertexScript::kNormalTexture);
    // Height is written as 0 and the normal as (0, 0, 1), straight up; a raised kind gets its
    // height from the matrix.
    for (const auto& c : corners) piece.Put(c[0], c[1], 0, 0, 0, 1, c[2], c[3]);
}

// Here self is the tile being merged, so the position, scale and z that go into the model are that
// tile's own.
void Append(CInstance* self, CInstance* other, const FloorKind& kind) {
    const RValue model = GlobalVar(*kind.model);
    RValue ignored;
    switch (kind.quad) {
        case Quad::FloorScript: {
            // Only wood tiles are given a z by Build, so only they are asked for it.
            const RValue z = kind.object == res::obj_wood_floor ? GetVar(self, uv::z) : Real(0);
            CallScript(vtl_Script_scr_add_floor_to_model, self, other, ignored, model,
                       Real(kind.half), z);
            break;
        }
        case Quad::Road:
            OwnQuad(self, other, model, kind.half, false);
            break;
        case Quad::HeliPad:
            OwnQuad(self, other, model, kind.half, true);
            break;
    }
}

void Draw(CInstance* self, CInstance* other, const FloorKind& kind) {
    RValue r;
    // Must be the same test as in Build, because my_matrix is set only for raised kinds. The other
    // branch sets the identity, so a matrix left by an earlier draw does not shift a flat floor.
    if (kind.raised != 0)
        CallBuiltin(bf::matrix_set, self, other, r, Real(kMatrixWorld),
                    GetVar(self, uv::my_matrix));
    else
        BatchModel_Identity(self, other);
    BatchModel_DrawRepeated(self, other, GlobalVar(*kind.model), GlobalVar(*kind.texture));
}

}  // namespace

// The events of each kind: Create builds, user event 0 appends, Draw draws.
void vtl_Object_obj_cement_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kCement);
}

void vtl_Object_obj_cement_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Called from the loop in Build, so self may be a tile other than the one whose Create is
    // running.
    Append(self, other, kCement);
}

void vtl_Object_obj_cement_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kCement);
}

void vtl_Object_obj_dirt_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kDirt);
}

void vtl_Object_obj_dirt_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kDirt);
}

void vtl_Object_obj_dirt_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kDirt);
}

void vtl_Object_obj_grass_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kGrass);
}

void vtl_Object_obj_grass_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kGrass);
}

void vtl_Object_obj_grass_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kGrass);
}

void vtl_Object_obj_grass_edge_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kGrassEdge);
}

void vtl_Object_obj_grass_edge_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kGrassEdge);
}

void vtl_Object_obj_grass_edge_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kGrassEdge);
}

void vtl_Object_obj_heli_pad_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kHeliPad);
}

void vtl_Object_obj_heli_pad_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kHeliPad);
}

void vtl_Object_obj_heli_pad_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kHeliPad);
}

void vtl_Object_obj_metal_mesh_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kMetalMesh);
}

void vtl_Object_obj_metal_mesh_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kMetalMesh);
}

void vtl_Object_obj_metal_mesh_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kMetalMesh);
}

void vtl_Object_obj_road_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kRoad);
}

void vtl_Object_obj_road_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // At scale 1 a road tile adds a quad of 128 by 128 units with UVs from 0 to 1.
    Append(self, other, kRoad);
}

void vtl_Object_obj_road_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kRoad);
}

void vtl_Object_obj_rock_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kRock);
}

void vtl_Object_obj_rock_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kRock);
}

void vtl_Object_obj_rock_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kRock);
}

void vtl_Object_obj_sand_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kSand);
}

void vtl_Object_obj_sand_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kSand);
}

void vtl_Object_obj_sand_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kSand);
}

void vtl_Object_obj_snow_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kSnow);
}

void vtl_Object_obj_snow_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kSnow);
}

void vtl_Object_obj_snow_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kSnow);
}

void vtl_Object_obj_snow_edge_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kSnowEdge);
}

void vtl_Object_obj_snow_edge_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kSnowEdge);
}

void vtl_Object_obj_snow_edge_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kSnowEdge);
}

void vtl_Object_obj_wood_floor_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Shore heights are fixed in the vertices during this merge, so water created later does not
    // change them.
    Build(self, other, kWood);
}

void vtl_Object_obj_wood_floor_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kWood);
}

void vtl_Object_obj_wood_floor_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kWood);
}

void vtl_Object_obj_wood_varnish_floor_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Build(self, other, kWoodVarnish);
}

void vtl_Object_obj_wood_varnish_floor_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Append(self, other, kWoodVarnish);
}

void vtl_Object_obj_wood_varnish_floor_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kWoodVarnish);
}
