// The room record of a saved game (layout in room_save.h).
#include <cmath>
#include <memory>
#include <set>

#include "engine/room/room.h"
#include "engine/room/room_save.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_fields.h"

namespace {

// Lower bounds of a record's bytes, for counts read from the data: a tile is
// 14 words, a layer at least 16 words and its name's zero byte, an instance
// block more than 60 words.
constexpr int32_t kTileBytes = 14 * 4;
constexpr int32_t kLayerBytes = 16 * 4 + 1;
constexpr int32_t kInstanceBytes = 60 * 4;

// View rectangles travel as whole numbers.
int32_t Truncated(float v) {
    // The bound is the largest float below 2^31, beyond which the cast would be undefined. The
    // test is negated so that NaN, which fails every comparison, also gives 0. 12.9 becomes 12,
    // -3.7 becomes -3 and 1e10 becomes 0.
    if (!(std::fabs(v) < 2147483520.0f)) return 0;
    return static_cast<int32_t>(v);
}

// The fields carry no tags, so their order is the format: ReadBackground has to take them in
// exactly this sequence and with the same types.
void WriteBackground(BufferFieldWriter& w, const RoomBackground& b) {
    w.Bool(b.visible);
    w.Bool(b.foreground);
    w.S32(b.index);
    w.F32(b.x);
    w.F32(b.y);
    w.Bool(b.tileHorizontally);
    w.Bool(b.tileVertically);
    w.F32(b.hspeed);
    w.F32(b.vspeed);
    w.F32(b.xscale);
    w.F32(b.yscale);
    // The unsigned colour travels as a signed word and is cast back on reading: 0xFFFFFFFF is
    // written as -1 and returns as 0xFFFFFFFF.
    w.S32(static_cast<int32_t>(b.blend));
    w.F32(b.alpha);
}

// No field is checked on its own; a failure is left in the reader and noticed by the Ok tests
// further up.
void ReadBackground(BufferFieldReader& r, RoomBackground* b) {
    b->visible = r.Bool();
    b->foreground = r.Bool();
    b->index = r.S32();
    b->x = r.F32();
    b->y = r.F32();
    b->tileHorizontally = r.Bool();
    b->tileVertically = r.Bool();
    b->hspeed = r.F32();
    b->vspeed = r.F32();
    b->xscale = r.F32();
    b->yscale = r.F32();
    b->blend = static_cast<uint32_t>(r.S32());
    b->alpha = r.F32();
}

void WriteView(BufferFieldWriter& w, const RoomView& v) {
    w.Bool(v.visible);
    // The view rectangle loses its fraction here: a viewX of 10.75 is saved as 10 and read back as
    // 10.0. The angle below stays a float.
    for (float f : {v.viewX, v.viewY, v.viewWidth, v.viewHeight}) w.S32(Truncated(f));
    for (int32_t n : {v.portX, v.portY, v.portWidth, v.portHeight}) w.S32(n);
    w.F32(v.angle);
    for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.followObject, v.surfaceId,
                      v.cameraId})
        w.S32(n);
}

// The pointer lists repeat the order of the value lists in WriteView; a new field has to go into
// both at the same place.
void ReadView(BufferFieldReader& r, RoomView* v) {
    v->visible = r.Bool();
    for (float* f : {&v->viewX, &v->viewY, &v->viewWidth, &v->viewHeight})
        *f = static_cast<float>(r.S32());
    for (int32_t* n : {&v->portX, &v->portY, &v->portWidth, &v->portHeight}) *n = r.S32();
    v->angle = r.F32();
    for (int32_t* n : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->followObject,
                       &v->surfaceId, &v->cameraId})
        *n = r.S32();
}

// Fourteen fields of one word each, the size kTileBytes states. A field added here changes
// ReadTile and that constant as well.
void WriteTile(BufferFieldWriter& w, const RoomTile& t) {
    w.F32(t.x);
    w.F32(t.y);
    for (int32_t n : {t.background, t.left, t.top, t.width, t.height}) w.S32(n);
    w.F32(t.depth);
    w.S32(t.id);
    w.F32(t.xscale);
    w.F32(t.yscale);
    w.S32(static_cast<int32_t>(t.blend));
    w.F32(t.alpha);
    w.Bool(t.visible);
}

void ReadTile(BufferFieldReader& r, RoomTile* t) {
    t->x = r.F32();
    t->y = r.F32();
    for (int32_t* n : {&t->background, &t->left, &t->top, &t->width, &t->height}) *n = r.S32();
    t->depth = r.F32();
    t->id = r.S32();
    t->xscale = r.F32();
    t->yscale = r.F32();
    t->blend = static_cast<uint32_t>(r.S32());
    t->alpha = r.F32();
    t->visible = r.Bool();
}

// Instances read themselves from the reader's own buffer, so their blocks and the counts before
// them share one read position. The result is the reader's overall state, which also covers
// failures from before this call.
bool ReadInstances(BufferFieldReader& r, std::vector<std::unique_ptr<CInstance>>* out) {
    const int32_t count = r.Count(kInstanceBytes);
    for (int32_t k = 0; k < count && r.Ok(); ++k) {
        // Made with no object: Load gives it the saved one, unlinked.
        auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 0, -1, false);
        // A failed Load is passed on to the reader, which ends the loop. The instance is still
        // pushed, so the vector owns it and it is destroyed with the rest.
        if (!instance->Load(r.Buffer(), false)) r.Fail();
        out->push_back(std::move(instance));
    }
    return r.Ok();
}

}  // namespace

bool Room_ReportUnsaveable(const CRoom* room) {
    if (!room || !room->m_pPhysicsWorld) return false;
    ShowErrorMessage("ERROR: game_save unavailable for rooms using physics", true);
    return true;
}

// Writes the fields in the order in which Room_ReadSaved takes them back. Instances write straight
// into the same buffer between the counts, so the sequence of the calls below is the layout of the
// record.
bool CRoom::Save(IBuffer* buffer) {
    // Such a room cannot be rebuilt from a record: nothing is written.
    if (Room_ReportUnsaveable(this)) return false;
    BufferFieldWriter w(buffer);
    w.Text(m_caption);
    w.S32(m_width);
    w.S32(m_height);
    w.S32(m_speed);
    w.Bool(m_persistent);
    w.U32(m_colour);
    w.Bool(m_showColour);
    w.Text(m_codeText);
    for (const RoomBackground& b : m_Backgrounds) WriteBackground(w, b);
    w.Bool(m_enableViews);
    for (const RoomView& v : m_Views) WriteView(w, v);
    w.S32(static_cast<int32_t>(m_Tiles.size()));
    for (const RoomTile& t : m_Tiles) WriteTile(w, t);
    // The count comes from a stored number, not from the walk, so it has to equal the layers
    // reachable from first; otherwise the reader would take the following bytes for something
    // else. The same holds for the two instance counts below.
    w.S32(m_Layers.count);
    for (const CLayer* l = m_Layers.first; l; l = l->m_next) Room_SaveLayer(l, w);
    w.S32(m_ActiveCount);
    for (CInstance* i = m_ActiveFirst; i; i = i->i_roomnext) i->Save(buffer);
    w.S32(m_InactiveCount);
    for (CInstance* i = m_InactiveFirst; i; i = i->i_roomnext) i->Save(buffer);
    return w.Ok();
}

// Fills only the given SavedRoom. After a false result it may be partly filled and is not fit for
// Room_ApplySaved.
bool Room_ReadSaved(BufferFieldReader& r, SavedRoom* out) {
    out->caption = r.Text();
    out->width = r.S32();
    out->height = r.S32();
    out->speed = r.S32();
    out->persistent = r.Bool();
    out->colour = r.U32();
    out->showColour = r.Bool();
    out->codeText = r.Text();
    for (RoomBackground& b : out->backgrounds) ReadBackground(r, &b);
    out->enableViews = r.Bool();
    for (RoomView& v : out->views) ReadView(r, &v);
    // The count is read against the least size of a tile before it sizes the vector, since it
    // comes from the data and decides how much is allocated.
    const int32_t tiles = r.Count(kTileBytes);
    out->tiles.resize(static_cast<size_t>(tiles));
    for (RoomTile& t : out->tiles) ReadTile(r, &t);
    const int32_t layers = r.Count(kLayerBytes);
    std::set<int32_t> layerIds;
    for (int32_t k = 0; k < layers && r.Ok(); ++k) {
        // The layer is added first and then read in place. If a second layer has id 5, insert
        // reports that the id is taken and the record fails.
        out->layers.emplace_back();
        // A layer id names one layer of the room.
        if (Layer_ReadSaved(r, &out->layers.back()) &&
            !layerIds.insert(out->layers.back().id).second)
            r.Fail();
    }
    // The inactive list is read only if the active one succeeded. An earlier failure in the tiles
    // or layers also makes the result false, as ReadInstances returns the reader's state.
    return ReadInstances(r, &out->active) && ReadInstances(r, &out->inactive);
}

// Uses up the SavedRoom: tiles are moved out and instances released to the room, so it can be
// applied only once. Call it only after Room_ReadSaved has returned true.
void Room_ApplySaved(CRoom* room, SavedRoom& saved) {
    room->m_caption = saved.caption;
    room->m_width = saved.width;
    room->m_height = saved.height;
    room->m_speed = saved.speed;
    room->m_persistent = saved.persistent;
    room->m_colour = saved.colour;
    room->m_showColour = saved.showColour;
    room->m_codeText = saved.codeText;
    for (int32_t k = 0; k < ROOM_BACKGROUND_COUNT; ++k) room->m_Backgrounds[k] = saved.backgrounds[k];
    room->m_enableViews = saved.enableViews;
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) room->m_Views[k] = saved.views[k];

    // Tiles keep their saved ids; the id counter is the save's own.
    room->m_Tiles = std::move(saved.tiles);
    if (room->m_Tiles.empty()) room->m_Tiles.shrink_to_fit();
    // Index of the last tile: 3 tiles give 2, no tiles give -1.
    room->m_tileCacheIndex = static_cast<int32_t>(room->m_Tiles.size()) - 1;

    // The room's own layers go first, so that a saved layer id cannot meet an old layer with the
    // same id.
    Layer_DestroyAll(room);
    for (const SavedLayer& layer : saved.layers) Layer_AddSaved(room, layer, false);

    // release gives up ownership without deleting; from here on the room's lists hold the
    // instance. What stays behind are null pointers, which the clear calls below drop.
    for (std::unique_ptr<CInstance>& i : saved.active) room->AddToActiveByDepth(i.release());
    for (std::unique_ptr<CInstance>& i : saved.inactive) room->AddToInactive(i.release());
    saved.active.clear();
    saved.inactive.clear();
}
