// Sections: [layers] [backgrounds] [tiles]; tile maps are in tilemap_draw.cpp
#include "engine/room/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/particles.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/texture_table.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"

// [layers] --------------------------------------------------------------------

namespace {

// The layer's offset is added to the element's own position, so moving a layer moves its sprites
// with it. The image index is truncated, so 2.9 draws image 2. The blend is cut to its low 24 bits
// because alpha travels as a separate argument.
void DrawSpriteElement(const CLayer& layer, const CLayerSpriteElement& e) {
    CSprite* sprite = Sprite_Data(e.m_sprite);
    if (!sprite) return;
    SpriteDraw(sprite, static_cast<int32_t>(e.m_imageIndex), e.m_blend & 0xFFFFFFu,
               layer.m_x + e.m_x, layer.m_y + e.m_y, e.m_xscale, e.m_yscale, e.m_angle, e.m_alpha);
}

// The layer's elements from the most recent; a deactivated instance ends the
// walk (what lies before it was filed while it was active).
void DrawElements(const RoomDrawRect& rect, const CLayer& layer) {
    for (CLayerElementBase* e = layer.m_last; e; e = e->m_prev) {
        switch (e->m_type) {
            case LAYER_ELEMENT_BACKGROUND:
                Layer_DrawBackgroundElement(rect, &layer, static_cast<CLayerBackgroundElement*>(e));
                break;
            case LAYER_ELEMENT_INSTANCE: {
                CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
                // This leaves the whole function, not just the switch. It relies on
                // Layer_AddInstanceToLayer and Layer_UpdateInstanceOrder linking deactivated
                // instances at the front of the list, where a walk from the end meets them after
                // the active ones.
                if (i && i->i_deactivated) return;
                // An element that is not built has no instance yet, and an instance without an
                // object has nothing to draw by; both are passed over and the walk goes on.
                if (i && i->i_object) Room_DrawInstance(i, false);
                break;
            }
            case LAYER_ELEMENT_SPRITE:
                DrawSpriteElement(layer, *static_cast<CLayerSpriteElement*>(e));
                break;
            case LAYER_ELEMENT_TILEMAP:
                Layer_DrawTilemapElement(rect, &layer, static_cast<CLayerTilemapElement*>(e));
                break;
            case LAYER_ELEMENT_PARTICLES:
                ParticleSystem_DrawElement(static_cast<CLayerParticleElement*>(e)->m_system);
                break;
            case LAYER_ELEMENT_TILE:
                Layer_DrawTileElement(rect, &layer, static_cast<CLayerTileElement*>(e));
                break;
            default:
                break;
        }
    }
}

}  // namespace

void Room_DrawLayers(CRoom* room, const RoomDrawRect& rect) {
    // The list is kept in ascending depth, which the search in Layer_AddInstance also relies on.
    // Starting from the last layer therefore draws the greatest depth first: with layers at 0 and
    // 100, the one at 100 is drawn before the one at 0.
    for (CLayer* layer = room->m_Layers.last; layer; layer = layer->m_prev) {
        if (!layer->m_visible) continue;
        GR_D3D_Set_Depth(static_cast<float>(Layer_IsDrawDepthForced() ? Layer_GetForcedDrawDepth()
                                                                      : layer->m_depth));
        // The shader is set before the begin script and reset after the end script, so both
        // scripts and all elements between them run under it. An index of -1 means the layer has
        // none.
        if (layer->m_shader != -1) shader_set_direct(layer->m_shader);
        Layer_RunScript(layer->m_id, layer->m_beginScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
        DrawElements(rect, *layer);
        Layer_RunScript(layer->m_id, layer->m_endScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
        if (layer->m_shader != -1) shader_reset_direct();
    }
    // Vertices still waiting in the batch are submitted before control returns, so they do not
    // depend on state the caller sets next.
    GR_Batch_Flush();
}

// [backgrounds] ---------------------------------------------------------------

namespace {

// The whole target in the colour: four clip-space corners at z = 1 under
// identity matrices.
void FillTarget(uint32_t colour) {
    float world[16], view[16], projection[16], identity[16] = {};
    GR_D3D_Get_Matrix(kMatrixWorld, world);
    GR_D3D_Get_Matrix(kMatrixView, view);
    GR_D3D_Get_Matrix(kMatrixProjection, projection);
    // A step of 5 visits 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; i += 5) identity[i] = 1.0f;
    GR_D3D_Set_Matrices(identity, identity, identity);
    RenderStateManager.PushStates();
    RenderStateManager.SetRenderState(8, 0);
    // In strip order the first triangle uses corners 0, 1, 2 and the second 1, 2, 3, which
    // together cover the square.
    static constexpr float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr float kUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // With a texture each vertex also carries texture coordinates (24 bytes); without one it is
    // position and colour only (16 bytes). If the batch gives no memory, nothing is written.
    if (GLTexture* white = GR_Texture_Get(GraphicsDevice.whiteTexture)) {
        if (auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleStrip, white, 24, 4)))
            for (int i = 0; i < 4; ++i)
                v[i] = {kCorners[i][0], kCorners[i][1], 1.0f, colour, kUV[i][0], kUV[i][1]};
    } else if (auto* v =
                   static_cast<Vertex16*>(GR_Batch_Alloc(kPrimTriangleStrip, nullptr, 16, 4))) {
        for (int i = 0; i < 4; ++i) v[i] = {kCorners[i][0], kCorners[i][1], 1.0f, colour};
    }
    // The quad has to be flushed while the identity matrices are in force; left in the batch, it
    // could be drawn with the restored ones.
    GR_Batch_Flush();
    GR_D3D_Set_Matrices(world, view, projection);
    RenderStateManager.PopStates();
}

}  // namespace

void Layer_DrawBackgroundElement(const RoomDrawRect& rect, const CLayer* layer,
                                 const CLayerBackgroundElement* element) {
    const CLayerBackgroundData* b = element ? element->m_data.get() : nullptr;
    if (!b || !b->visible) return;
    CSprite* sprite = Sprite_Data(b->sprite);
    if (!sprite) {
        // An alpha of 0.5 gives 127.5, truncated to 127, which becomes the top byte of the colour.
        // The clamp keeps values outside 0 to 1 from spilling over that byte.
        const float a = std::clamp(std::trunc(b->alpha * 255.0f), 0.0f, 255.0f);
        FillTarget((static_cast<uint32_t>(b->blend) & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24);
        return;
    }
    float xscale = b->xscale, yscale = b->yscale;
    const CRoom* room = RunRooms.current;
    // Stretching replaces the element's own scale: a room 1024 wide and a sprite 256 wide give 4.
    // The size tests prevent a division by zero.
    if (b->stretch && room && sprite->m_width > 0 && sprite->m_height > 0) {
        xscale = static_cast<float>(room->m_width) / static_cast<float>(sprite->m_width);
        yscale = static_cast<float>(room->m_height) / static_cast<float>(sprite->m_height);
    }
    // Tiling starts at the image's corner, not its origin.
    const int32_t ox = sprite->m_xorigin, oy = sprite->m_yorigin;
    // The sprite is shared with everything else that draws it, so both origins must be put back
    // after the call.
    sprite->m_xorigin = sprite->m_yorigin = 0;
    sprite->DrawTiled(static_cast<int32_t>(b->imageIndex),
                      static_cast<uint32_t>(b->blend) & 0xFFFFFFu, layer ? layer->m_x : 0.0f,
                      layer ? layer->m_y : 0.0f, xscale, yscale, b->htiled, b->vtiled, rect.left,
                      rect.top, rect.right - rect.left, rect.bottom - rect.top, b->alpha);
    sprite->m_xorigin = ox;
    sprite->m_yorigin = oy;
}

// [tiles] ---------------------------------------------------------------------

void Layer_DrawTileElement(const RoomDrawRect& rect, const CLayer* layer,
                           const CLayerTileElement* e) {
    if (!e || !e->m_visible) return;
    CSprite* sprite = Sprite_Data(e->m_sprite);
    if (!sprite) return;
    // The cull uses the element's own box; the layer's offset is not part of it.
    const float x2 = e->m_x + static_cast<float>(e->m_width) * e->m_xscale;
    // A negative scale puts the far corner before the near one: x 100, width 32 and scale -1 give
    // 68, hence the min and max below. The comparisons are strict, so a tile that just touches the
    // rectangle's edge is still drawn.
    const float y2 = e->m_y + static_cast<float>(e->m_height) * e->m_yscale;
    if (std::min(e->m_x, x2) > rect.right || std::min(e->m_y, y2) > rect.bottom ||
        std::max(e->m_x, x2) < rect.left || std::max(e->m_y, y2) < rect.top)
        return;
    const float lx = layer ? layer->m_x : 0.0f, ly = layer ? layer->m_y : 0.0f;
    // Image 0 is the source, and left, top, width and height select the part of it to draw.
    sprite->DrawPart(0, e->m_blend & 0xFFFFFFu, static_cast<float>(e->m_left),
                     static_cast<float>(e->m_top), static_cast<float>(e->m_width),
                     static_cast<float>(e->m_height), lx + e->m_x, ly + e->m_y, e->m_xscale,
                     e->m_yscale, e->m_alpha);
}
