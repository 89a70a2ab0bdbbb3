// The global built-in variables of the current room: its properties, its
// eight background slots and its eight views.
//
// Indexed variables take the array index as the slot or view number; any
// other index, the no-index value included, selects 0. Outside a room the
// getters read 0 and the setters change nothing.
#include <cmath>

#include "engine/data/background_table.h"
#include "engine/data/header_flags.h"
#include "engine/graphics/display_state.h"
#include "engine/room/room.h"
#include "engine/room/room_properties.h"
#include "engine/run/run_state.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variable_parts.h"
#include "engine/script/error_report.h"

namespace {

using I = CInstance;
using V = const RValue;
using P = CRoomProperties;

// Rounds to the nearest integer, halves to even, then keeps the low 32 bits. Going through 64 bits
// lets a colour above the signed 32-bit range keep its bit pattern: 4294967295 gives 0xFFFFFFFF,
// and so does -1.
uint32_t ColourOf(V* v) {
    return static_cast<uint32_t>(DoubleToInt64(std::nearbyint(BuiltinValue_Real(v))));
}

// [room properties] ----------------------------------------------------------

// A property of the current room: Read(room) gives the value, Write(room, v)
// stores one.
#define VT_ROOM_VARIABLE(Name, read, write)           \
    bool Get_##Name(I*, uint32_t, RValue* o) {        \
        const P* room = CurrentRoomProperties();      \
        return BuiltinResult(o, room ? (read) : 0);   \
    }                                                 \
    bool Set_##Name(I*, uint32_t, V* v) {             \
        if (P* room = CurrentRoomProperties()) write; \
        return true;                                  \
    }
// Each line makes a getter and setter pair that ignores both the instance and the array index. The
// write expression runs only when there is a room, so it may use the room pointer freely. Width
// and height take the nearest integer: 640.5 stores 640 and 641.5 stores 642. No range is checked
// here, so zero and negative sizes are stored as given.
VT_ROOM_VARIABLE(RoomWidth, room->width, room->width = BuiltinValue_Int(v))
VT_ROOM_VARIABLE(RoomHeight, room->height, room->height = BuiltinValue_Int(v))
VT_ROOM_VARIABLE(BackgroundColour, room->colour, room->colour = ColourOf(v))
VT_ROOM_VARIABLE(BackgroundShowColour, room->showColour ? 1 : 0,
                 room->showColour = BuiltinValue_Flag(v))
VT_ROOM_VARIABLE(ViewEnabled, room->viewsEnabled ? 1 : 0, room->viewsEnabled = BuiltinValue_Flag(v))
#undef VT_ROOM_VARIABLE

bool Get_RoomCaption(I*, uint32_t, RValue* o) {
    const P* room = CurrentRoomProperties();
    return BuiltinText(o, room ? room->caption : nullptr);
}
// A string gives its text; any other value leaves the room without caption.
bool Set_RoomCaption(I*, uint32_t, V* v) {
    // The kind is tested first because pString is meaningful only for a string value. A number is
    // not turned into text: assigning 5 clears the caption instead of showing "5".
    const bool text = v->Kind() == VALUE_STRING && v->pString && v->pString->m_Text;
    Room_SetCaption(Run_Room, text ? v->pString->m_Text : nullptr);
    return true;
}

bool Get_RoomSpeed(I*, uint32_t, RValue* o) {
    // In this mode the speed belongs to the game timing source and not to the room, so it reads
    // the same in every room and also outside one.
    if (Header_IsSecondGeneration()) return BuiltinResult(o, GameTimingSource.GetFPS());
    const P* room = CurrentRoomProperties();
    return BuiltinResult(o, room ? room->speed : 0);
}
// A speed whose nearest integer is 0 or less is refused (non-fatal error).
bool Set_RoomSpeed(I*, uint32_t, V* v) {
    // The test uses the rounded value, so 0.5 rounds to 0 and is refused while 0.6 rounds to 1 and
    // passes. It comes before any store, so a refused value leaves the old speed in force.
    if (BuiltinValue_Int(v) <= 0) {
        RaiseError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    // The unrounded number is fetched again for storing, since the rounded one served only the
    // test. The timing source is handed the fraction, as in 59.94, while the room property holds
    // an integer.
    const double speed = BuiltinValue_Real(v);
    // This must choose the same home for the speed as the getter does, or a script would not read
    // back what it wrote.
    if (Header_IsSecondGeneration()) {
        GameTimingSource.SetFrameRate(speed);
    } else if (P* room = CurrentRoomProperties()) {
        room->speed = DoubleToInt32(speed);
    }
    return true;
}

bool Get_RoomPersistent(I*, uint32_t, RValue* o) {
    // The flag is read from the running room itself, not from its properties record. The condition
    // groups as (room and persistent) ? 1 : 0, so a missing room gives 0.
    return BuiltinResult(o, Run_Room && Run_Room->m_persistent ? 1 : 0);
}
bool Set_RoomPersistent(I*, uint32_t, V* v) {
    // A value counts as true when its nearest integer is above 0, so 1 sets the flag while 0.5 and
    // -1 clear it.
    if (Run_Room) Run_Room->m_persistent = BuiltinValue_Flag(v);
    return true;
}

// [background slots] ---------------------------------------------------------

RoomBackgroundSlot* Slot(uint32_t index) {
    // The slot pointer leads into the current room's own record, so it is looked up again at every
    // access and must not be kept across a room change.
    P* room = CurrentRoomProperties();
    // With eight slots, index 7 selects the last one, while 8 and the no-index value 0x80000000
    // both select slot 0. The array access therefore stays in bounds whatever index a script
    // passes.
    return room ? &room->backgrounds[BuiltinValue_Index(index, ROOM_BACKGROUND_SLOTS)] : nullptr;
}

// Makes the getter and setter of one slot field. The getter widens the field to double whatever
// its type, so a set flag reads as 1. The setter returns true even without a room: the write is
// dropped silently and not reported as a failure.
#define VT_SLOT_VARIABLE(Name, field, convert)                                  \
    bool Get_##Name(I*, uint32_t index, RValue* o) {                            \
        const RoomBackgroundSlot* slot = Slot(index);                           \
        return BuiltinResult(o, slot ? static_cast<double>(slot->field) : 0.0); \
    }                                                                           \
    bool Set_##Name(I*, uint32_t index, V* v) {                                 \
        if (RoomBackgroundSlot* slot = Slot(index)) slot->field = convert(v);   \
        return true;                                                            \
    }
// The third argument must suit the field's type. Flags become nearest > 0, and integers round
// halves to even. Floats are narrowed to single precision, so an alpha of 0.1 reads back as about
// 0.1000000015. Nothing is limited to a range: an alpha of 2 is stored as 2, and a background
// index is stored without checking that such a background exists.
VT_SLOT_VARIABLE(BackgroundVisible, visible, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundForeground, foreground, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundIndex, index, BuiltinValue_Int)
VT_SLOT_VARIABLE(BackgroundX, x, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundY, y, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundHTiled, htiled, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundVTiled, vtiled, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundXScale, xscale, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundYScale, yscale, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundHSpeed, hspeed, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundVSpeed, vspeed, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundBlend, blend, BuiltinValue_Int)
VT_SLOT_VARIABLE(BackgroundAlpha, alpha, BuiltinValue_Float)
#undef VT_SLOT_VARIABLE

// The size of the background the slot shows; 0 when there is none.
bool Get_BackgroundWidth(I*, uint32_t index, RValue* o) {
    const RoomBackgroundSlot* slot = Slot(index);
    // The slot's index may name no background, so the lookup result is tested as well as the slot.
    const CBackground* background = slot ? Background_Data(slot->index) : nullptr;
    // This is the background's own width, without the slot's scale: one 100 wide in a slot with
    // xscale 2 still reads 100.
    return BuiltinResult(o, background ? background->GetWidth() : 0);
}
// Follows the same two lookups as the width, and likewise leaves the slot's yscale out.
bool Get_BackgroundHeight(I*, uint32_t index, RValue* o) {
    const RoomBackgroundSlot* slot = Slot(index);
    const CBackground* background = slot ? Background_Data(slot->index) : nullptr;
    return BuiltinResult(o, background ? background->GetHeight() : 0);
}

// [views] --------------------------------------------------------------------

ZKView* View(uint32_t index) {
    // Shares the slot lookup's rule: a missing room gives null, which callers must test, and an
    // index past the last view falls back to view 0.
    P* room = CurrentRoomProperties();
    return room ? &room->views[BuiltinValue_Index(index, ROOM_VIEWS)] : nullptr;
}

// Comes from the display state, not from a room, so it needs no room and ignores the array index.
bool Get_ViewCurrent(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, DisplayState.viewCurrent);
}

// A field of view number index; Bounds: the visible-area bounds follow it.
#define VT_VIEW_VARIABLE(Name, field, convert, bounds)                          \
    bool Get_##Name(I*, uint32_t index, RValue* o) {                            \
        const ZKView* view = View(index);                                       \
        return BuiltinResult(o, view ? static_cast<double>(view->field) : 0.0); \
    }                                                                           \
    bool Set_##Name(I*, uint32_t index, V* v) {                                 \
        ZKView* view = View(index);                                             \
        if (!view) return true;                                                 \
        view->field = convert(v);                                               \
        if (bounds) GR_D3D_Invalidate_View_Bounds();                            \
        return true;                                                            \
    }
// The last argument is true for the fields that place, size or turn a view or its port. Their
// setters invalidate the bounds after the store, even when the value is unchanged. A new field
// that affects the visible area needs true as well, or bounds worked out earlier could stay in
// use. Without a room the setter returns before both steps.
VT_VIEW_VARIABLE(ViewVisible, visible, BuiltinValue_Flag, false)
VT_VIEW_VARIABLE(ViewXView, xview, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewYView, yview, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewWView, wview, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewHView, hview, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewXPort, xport, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewYPort, yport, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewWPort, wport, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewHPort, hport, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewAngle, angle, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewHBorder, hborder, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewVBorder, vborder, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewHSpeed, hspeed, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewVSpeed, vspeed, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewObject, object, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewSurfaceId, surfaceId, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewCamera, cameraId, BuiltinValue_Int, false)
#undef VT_VIEW_VARIABLE

}  // namespace

// Must run after BuiltinVariables_StartGlobals, so that these ids count as global and may be read
// without an instance. Call order sets the ids, so a line added in the middle shifts every later
// one. The last argument has no effect: room_width passes false and is still writable.
void RegisterRoomVariables() {
    AddBuiltinVariable("room_width", Get_RoomWidth, Set_RoomWidth, false);
    AddBuiltinVariable("room_height", Get_RoomHeight, Set_RoomHeight, false);
    AddBuiltinVariable("room_caption", Get_RoomCaption, Set_RoomCaption, true);
    AddBuiltinVariable("room_speed", Get_RoomSpeed, Set_RoomSpeed, true);
    AddBuiltinVariable("room_persistent", Get_RoomPersistent, Set_RoomPersistent, true);
    AddBuiltinVariable("background_color", Get_BackgroundColour, Set_BackgroundColour, true);
    AddBuiltinVariable("background_showcolor", Get_BackgroundShowColour, Set_BackgroundShowColour,
                       true);
    // The second spelling gets an id of its own but shares the accessors, so a write to
    // background_color is seen through background_colour.
    AddBuiltinVariable("background_colour", Get_BackgroundColour, Set_BackgroundColour, true);
    AddBuiltinVariable("background_showcolour", Get_BackgroundShowColour, Set_BackgroundShowColour,
                       true);

    AddBuiltinVariable("background_visible", Get_BackgroundVisible, Set_BackgroundVisible, true);
    AddBuiltinVariable("background_foreground", Get_BackgroundForeground, Set_BackgroundForeground,
                       true);
    AddBuiltinVariable("background_index", Get_BackgroundIndex, Set_BackgroundIndex, true);
    AddBuiltinVariable("background_x", Get_BackgroundX, Set_BackgroundX, true);
    AddBuiltinVariable("background_y", Get_BackgroundY, Set_BackgroundY, true);
    // Width and height have no setter, which is what makes them read-only: the table derives
    // can-set from the null.
    AddBuiltinVariable("background_width", Get_BackgroundWidth, nullptr, false);
    AddBuiltinVariable("background_height", Get_BackgroundHeight, nullptr, false);
    AddBuiltinVariable("background_htiled", Get_BackgroundHTiled, Set_BackgroundHTiled, true);
    AddBuiltinVariable("background_vtiled", Get_BackgroundVTiled, Set_BackgroundVTiled, true);
    AddBuiltinVariable("background_xscale", Get_BackgroundXScale, Set_BackgroundXScale, true);
    AddBuiltinVariable("background_yscale", Get_BackgroundYScale, Set_BackgroundYScale, true);
    AddBuiltinVariable("background_hspeed", Get_BackgroundHSpeed, Set_BackgroundHSpeed, true);
    AddBuiltinVariable("background_vspeed", Get_BackgroundVSpeed, Set_BackgroundVSpeed, true);
    AddBuiltinVariable("background_blend", Get_BackgroundBlend, Set_BackgroundBlend, true);
    AddBuiltinVariable("background_alpha", Get_BackgroundAlpha, Set_BackgroundAlpha, true);

    // Applies to the whole room, unlike the indexed view_visible, which switches one view.
    AddBuiltinVariable("view_enabled", Get_ViewEnabled, Set_ViewEnabled, true);
    AddBuiltinVariable("view_current", Get_ViewCurrent, nullptr, false);
    AddBuiltinVariable("view_visible", Get_ViewVisible, Set_ViewVisible, true);
    AddBuiltinVariable("view_xview", Get_ViewXView, Set_ViewXView, true);
    AddBuiltinVariable("view_yview", Get_ViewYView, Set_ViewYView, true);
    AddBuiltinVariable("view_wview", Get_ViewWView, Set_ViewWView, true);
    AddBuiltinVariable("view_hview", Get_ViewHView, Set_ViewHView, true);
    AddBuiltinVariable("view_xport", Get_ViewXPort, Set_ViewXPort, true);
    AddBuiltinVariable("view_yport", Get_ViewYPort, Set_ViewYPort, true);
    AddBuiltinVariable("view_wport", Get_ViewWPort, Set_ViewWPort, true);
    AddBuiltinVariable("view_hport", Get_ViewHPort, Set_ViewHPort, true);
    AddBuiltinVariable("view_angle", Get_ViewAngle, Set_ViewAngle, true);
    AddBuiltinVariable("view_hborder", Get_ViewHBorder, Set_ViewHBorder, true);
    AddBuiltinVariable("view_vborder", Get_ViewVBorder, Set_ViewVBorder, true);
    AddBuiltinVariable("view_hspeed", Get_ViewHSpeed, Set_ViewHSpeed, true);
    AddBuiltinVariable("view_vspeed", Get_ViewVSpeed, Set_ViewVSpeed, true);
    AddBuiltinVariable("view_object", Get_ViewObject, Set_ViewObject, true);
    AddBuiltinVariable("view_surface_id", Get_ViewSurfaceId, Set_ViewSurfaceId, true);
    AddBuiltinVariable("view_camera", Get_ViewCamera, Set_ViewCamera, true);
}
