// A room without layers: background slots at depth 12000, then instances,
// legacy tiles and particle systems merged by depth (larger depths first; at
// equal depths an instance, then particles, then a tile), then foreground
// slots at -12000. Contents draw at their depth, at most 11000.
#include <algorithm>
#include <cmath>

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/particles.h"
#include "engine/graphics/matrices.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"

namespace {

// The merge stops below this particle depth (the end marker is -1e9).
constexpr float kParticleFloor = -1e8f;
// Keeps contents nearer than the background slots at 12000. Only the depth sent to the device is
// capped: an instance at 15000 draws at 11000 but is still merged by 15000.
constexpr float kContentDepthLimit = 11000.0f;

bool Hidden(const CInstance* i) {
    return i->i_marked || i->i_deactivated || !i->i_visible;
}

void ContentDepth(float depth) {
    GR_D3D_Set_Depth(std::min(depth, kContentDepthLimit));
}

// One array holds both kinds of slot, so Room_DrawLegacy calls this twice and the flag picks the
// half; within a half, array order is drawing order.
void DrawSlots(const CRoom& room, const RoomDrawRect& rect, bool foreground) {
    for (const RoomBackground& b : room.m_Backgrounds) {
        if (!b.visible || b.foreground != foreground) continue;
        const CBackground* background = Background_Data(b.index);
        if (!background) continue;
        background->DrawTiled(b.tileHorizontally, b.tileVertically, b.blend, b.x, b.y, b.xscale,
                              b.yscale, b.alpha, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top);
    }
}

// Drawn only when its box touches the rectangle.
void DrawTile(const RoomTile& t, const RoomDrawRect& rect) {
    const CBackground* background = Background_Data(t.background);
    if (!background) return;
    // A negative scale puts the far corner before the near one, hence the min and max: x 100,
    // width 32 and xscale -1 give x2 68, so the box runs from 68 to 100.
    const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
    const float lx = std::min(t.x, x2), hx = std::max(t.x, x2);
    const float ly = std::min(t.y, y2), hy = std::max(t.y, y2);
    if (lx > rect.right || ly > rect.bottom || hx < rect.left || hy < rect.top) return;
    background->DrawPart(t.blend, static_cast<float>(t.left), static_cast<float>(t.top),
                         static_cast<float>(t.width), static_cast<float>(t.height), t.x, t.y,
                         t.xscale, t.yscale, t.alpha);
}

// Instances, particles and tiles by depth. Every index and pointer is tested
// before it is read.
void DrawMerged(CRoom& room, const RoomDrawRect& rect) {
    // Three cursors, each moving towards smaller depths. Tiles are taken in array order, so the
    // merge comes out right only while m_Tiles is sorted from the largest depth down.
    float p = ParticleSystem_GetMaxDepth();
    CInstance* i = room.m_ActiveLast;
    const std::vector<RoomTile>& tiles = room.m_Tiles;
    size_t t = 0;
    while (p > kParticleFloor || i || t < tiles.size()) {
        // Hidden entries are passed before any comparison, so the depth of something that is not
        // drawn cannot hold back a tile or particle system.
        if (i && Hidden(i)) {
            i = i->i_roomprev;
            continue;
        }
        if (t < tiles.size() && !tiles[t].visible) {
            ++t;
            continue;
        }
        const bool tileLeft = t < tiles.size();
        // Strict against the instance, not strict against the tile, which settles ties. With all
        // three at 100, neither this test nor the tile's passes, so the instance draws first; once
        // the instances at 100 are done, the particles pass with 100 >= 100, and the tile comes
        // last.
        if (p > kParticleFloor && (!i || p > i->i_depth) && (!tileLeft || p >= tiles[t].depth)) {
            ContentDepth(p);
            ParticleSystem_DrawAtDepth(p);
            p = ParticleSystem_GetNextDepth(p);
        } else if (tileLeft && (!i || tiles[t].depth > i->i_depth)) {
            ContentDepth(tiles[t].depth);
            DrawTile(tiles[t], rect);
            ++t;
        } else if (i) {
            ContentDepth(i->i_depth);
            // Read before drawing, because the draw event may run code that changes this
            // instance's links.
            CInstance* const previous = i->i_roomprev;
            Room_DrawInstance(i, false);
            i = previous;
        } else {
            break;
        }
    }
}

// Used when the room has no tiles. Outside mode3D no depth is set per item, so the order of the
// calls alone layers the contents.
void DrawInstancesAndParticles(CRoom& room) {
    float p = ParticleSystem_GetMaxDepth();
    for (CInstance* i = room.m_ActiveLast; i;) {
        CInstance* const previous = i->i_roomprev;
        if (!Hidden(i)) {
            // Draws the systems strictly deeper than this instance. With instances at 100 and 50
            // and particles at 100, the instance at 100 goes first, then the particles, then the
            // instance at 50.
            while (p > kParticleFloor && p > i->i_depth) {
                if (MatrixState.mode3D) ContentDepth(p);
                ParticleSystem_DrawAtDepth(p);
                p = ParticleSystem_GetNextDepth(p);
            }
            if (MatrixState.mode3D) ContentDepth(i->i_depth);
            Room_DrawInstance(i, false);
        }
        i = previous;
    }
    // What remains lies at or in front of the last visible instance's depth, or no instance was
    // visible at all.
    for (; p > kParticleFloor; p = ParticleSystem_GetNextDepth(p)) {
        if (MatrixState.mode3D) ContentDepth(p);
        ParticleSystem_DrawAtDepth(p);
    }
}

void DrawInstances(CRoom& room) {
    for (CInstance* i = room.m_ActiveLast; i;) {
        CInstance* const previous = i->i_roomprev;
        if (MatrixState.mode3D) ContentDepth(i->i_depth);
        // Hidden instances need no test here, since Room_DrawInstance returns at once for them.
        Room_DrawInstance(i, true);
        i = previous;
    }
}

}  // namespace

void Room_DrawInstance(CInstance* i, bool truncate) {
    if (!i || Hidden(i)) return;
    // Saved and put back at the end, so that a nested call made from within a draw event leaves
    // the outer instance as the drawn one.
    CInstance* const previous = RoomDraw.drawnInstance;
    RoomDraw.drawnInstance = i;
    if (i->i_object && Object_HasEvent(i->i_object, EVENT_DRAW, EVENT_DRAW_NORMAL)) {
        PerformInstanceEvent(i, i, EVENT_DRAW, EVENT_DRAW_NORMAL);
    } else if (CSprite* sprite = Sprite_Data(i->i_spriteindex)) {
        // The simple form takes no scale, angle, blend or alpha, so it serves only when all of
        // them are at their neutral values.
        if (i->i_imagescalex == 1.0f && i->i_imagescaley == 1.0f && i->i_imageangle == 0.0f &&
            i->i_imageblend == 0xFFFFFF && i->i_imagealpha == 1.0f) {
            const float frame =
                truncate ? std::trunc(i->i_imageindex) : std::floor(i->i_imageindex);
            SpriteDrawSimple(sprite, static_cast<int32_t>(frame), i->i_x, i->i_y);
        } else {
            SpriteDraw(sprite, static_cast<int32_t>(i->i_imageindex), i->i_imageblend, i->i_x,
                       i->i_y, i->i_imagescalex, i->i_imagescaley, i->i_imageangle,
                       i->i_imagealpha);
        }
    }
    RoomDraw.drawnInstance = previous;
}

void Room_DrawLegacy(CRoom* room, const RoomDrawRect& rect) {
    GR_D3D_Set_Depth(12000.0f);
    DrawSlots(*room, rect, false);
    const bool particles = ParticleSystem_GetMaxDepth() > kNoParticleDepth;
    const bool instances = room->m_ActiveCount != 0;
    // DrawMerged also takes a room with no instances, so particles alone still get their depth set
    // outside mode3D. m_ActiveCount includes hidden instances, so a room holding only those goes
    // to one of the other two passes.
    if (!room->m_Tiles.empty() || !instances)
        DrawMerged(*room, rect);
    else if (particles)
        DrawInstancesAndParticles(*room);
    else
        DrawInstances(*room);
    GR_D3D_Set_Depth(-12000.0f);
    DrawSlots(*room, rect, true);
    // Leaves the depth in front of the foreground slots for whatever is drawn next.
    GR_D3D_Set_Depth(-13000.0f);
}
