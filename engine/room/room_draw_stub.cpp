/*
 * Draws the current room in a single pass: views updated, the whole room mapped onto the whole
 * window, the target cleared, then the active list drawn from its last entry. Each instance is
 * drawn by its draw event or else by its sprite, and the batch is flushed at the end.
 */
#include "engine/room/room_draw_stub.h"

#include <cmath>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"

void DrawRoom() {
    CRoom* room = RunRooms.current;
    if (!room || !GraphicsDevice.initialised) return;
    Room_UpdateViews();
    GR_D3D_Set_View_Port(0, 0, GraphicsDevice.windowWidth, GraphicsDevice.windowHeight);
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(room->m_width),
                         static_cast<float>(room->m_height), 0);
    // The alpha byte is forced to opaque, so a colour of 0x12345678 clears with 0xFF345678;
    // without a room colour the clear is opaque black.
    GR_D3D_Clear(room->m_showColour ? (room->m_colour & 0xFFFFFF) | 0xFF000000u : 0xFF000000u, 0, 7,
                 1.0f);
    // A larger depth is farther away: the list is walked from its last entry.
    for (CInstance* i = room->m_ActiveLast; i; i = i->i_roomprev) {
        if (!i->i_visible || i->i_marked || i->i_deactivated) continue;
        if (i->i_object && Object_HasEvent(i->i_object, EVENT_DRAW, EVENT_DRAW_NORMAL)) {
            PerformInstanceEvent(i, i, EVENT_DRAW, EVENT_DRAW_NORMAL);
            // A draw event replaces the default sprite drawing altogether, even if it draws
            // nothing.
            continue;
        }
        if (!Sprite_Exists(i->i_spriteindex)) continue;
        SpriteDraw(Sprite_Data(i->i_spriteindex), static_cast<int32_t>(std::floor(i->i_imageindex)),
                   i->i_imageblend, i->i_x, i->i_y, i->i_imagescalex, i->i_imagescaley,
                   i->i_imageangle, i->i_imagealpha);
    }
    // Sends out whatever the draws above left batched before the frame ends.
    GR_Batch_Flush();
}

void Room_ResizeWindow() {}
