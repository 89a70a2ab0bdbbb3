// The global built-in variables of the current room: its properties, its
// eight background slots and its eight views, read and written in the
// current room's record.
//
// Indexed variables take the array index as the slot or view number; any
// other index, the no-index value included, selects 0. Outside a room the
// getters read 0 and the setters change nothing.
#include <cmath>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/background.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/error_report.h"

namespace {

using I = CInstance;
using V = const RValue;

// The value is rounded to the nearest whole number (halves go to the even neighbour in the default
// rounding mode, so 2.5 gives 2) and passes through 64 bits before the cut to 32. The wider step
// leaves room for colours above the int32 range: 4294967295 keeps all 32 bits set, and -1 ends as
// the same pattern.
uint32_t ColourOf(V* v) {
    return static_cast<uint32_t>(DoubleToInt64(std::nearbyint(BuiltinValue_Real(v))));
}

// [room properties] ----------------------------------------------------------

// A field of the current room: read gives the value, write stores one.
#define VT_ROOM_VARIABLE(Name, read, write)         \
    bool Get_##Name(I*, uint32_t, RValue* o) {      \
        const CRoom* room = RunRooms.current;       \
        return BuiltinResult(o, room ? (read) : 0); \
    }                                               \
    bool Set_##Name(I*, uint32_t, V* v) {           \
        if (CRoom* room = RunRooms.current) write;  \
        return true;                                \
    }
// The macro pastes its last argument in as the whole body of an if, so each write must be a single
// statement, and both expressions rely on the names room and v from the macro. No range check is
// made here: a width of 0 or below is stored as converted. The setters return true without a
// current room as well, so a script is not told that its write was dropped.
VT_ROOM_VARIABLE(RoomWidth, room->m_width, room->m_width = BuiltinValue_Int(v))
VT_ROOM_VARIABLE(RoomHeight, room->m_height, room->m_height = BuiltinValue_Int(v))
VT_ROOM_VARIABLE(RoomPersistent, room->m_persistent ? 1 : 0,
                 room->m_persistent = BuiltinValue_Flag(v))
VT_ROOM_VARIABLE(BackgroundColour, room->m_colour, room->m_colour = ColourOf(v))
VT_ROOM_VARIABLE(BackgroundShowColour, room->m_showColour ? 1 : 0,
                 room->m_showColour = BuiltinValue_Flag(v))
VT_ROOM_VARIABLE(ViewEnabled, room->m_enableViews ? 1 : 0,
                 room->m_enableViews = BuiltinValue_Flag(v))
#undef VT_ROOM_VARIABLE

// The room keeps no caption as an empty text: both read as a string without
// text.
bool Get_RoomCaption(I*, uint32_t, RValue* o) {
    // The room is tested before its caption, so the caption is not touched outside a room. An
    // empty caption is turned into a null pointer because BuiltinText makes a string without text
    // from null, which differs from a string holding empty text.
    const bool caption = RunRooms.current && !RunRooms.current->m_caption.empty();
    // BuiltinText copies the characters, so the pointer into m_caption has to stay valid only for
    // this call, and a later caption change does not alter a value already read.
    return BuiltinText(o, caption ? RunRooms.current->m_caption.c_str() : nullptr);
}
// A string gives its text; any other value leaves the room without caption.
bool Set_RoomCaption(I*, uint32_t, V* v) {
    // Outside a room the write counts as handled and the value is not looked at.
    if (!RunRooms.current) return true;
    // The order of the tests matters: pString may be read only once the kind is known to be a
    // string, and m_Text only once there is a string record.
    const bool text = v->Kind() == VALUE_STRING && v->pString && v->pString->m_Text;
    if (text) {
        // The text is copied into the room, which holds no reference to the script's string
        // afterwards. Writing an empty string ends in the same state as the clear below.
        RunRooms.current->m_caption = v->pString->m_Text;
    } else {
        // Numbers are not turned into text here: writing 5 removes the caption and does not set it
        // to "5".
        RunRooms.current->m_caption.clear();
    }
    return true;
}

// Which speed is read depends on the game's generation, and Set_RoomSpeed makes the same choice,
// so a value is read back from the place it was written to. Keep the two in step.
bool Get_RoomSpeed(I*, uint32_t, RValue* o) {
    // The frame timing belongs to no room, so this branch gives a speed even when no room is
    // current. The other branch reads 0 then, unlike Builtin_GameRate, which falls back to 30.
    if (Header_IsSecondGeneration()) return BuiltinResult(o, FrameLoop.timing.GetFPS());
    return BuiltinResult(o, RunRooms.current ? RunRooms.current->m_speed : 0);
}
// A speed whose nearest integer is 0 or less is refused (non-fatal error).
bool Set_RoomSpeed(I*, uint32_t, V* v) {
    // The test uses the rounded value and comes before either branch, so 0.4 (nearest integer 0)
    // is refused in both generations, and also when there is no room to store it in.
    if (BuiltinValue_Int(v) <= 0) {
        RaiseError("Trying to set the room speed to a value <= 0.", false);
        // This is the one setter among the room variables that reports failure; a write that
        // merely finds no room returns true.
        return false;
    }
    // The value is read a second time as a double so that the fraction survives for the frame
    // timing: 59.94 reaches SetFrameRate as it is, while the room's record takes an int32.
    const double speed = BuiltinValue_Real(v);
    if (Header_IsSecondGeneration()) {
        // The current room's m_speed is left alone here, so in second-generation games the rate is
        // not tied to the room's record.
        FrameLoop.timing.SetFrameRate(speed);
    } else if (RunRooms.current) {
        RunRooms.current->m_speed = DoubleToInt32(speed);
    }
    return true;
}

// [background slots] ---------------------------------------------------------

RoomBackground* Slot(uint32_t index) {
    // Null is how the slot accessors learn that there is no current room, so every caller has to
    // test the result before using it.
    if (!RunRooms.current) return nullptr;
    // The index is brought into range before it reaches the array: with eight slots, 3 selects
    // slot 3 and 8 selects slot 0. The pointer leads into the current room's own record, so use it
    // at once and do not keep it across a room change.
    return &RunRooms.current->m_Backgrounds[BuiltinValue_Index(index, ROOM_BACKGROUND_COUNT)];
}

#define VT_SLOT_VARIABLE(Name, field, convert)                                  \
    bool Get_##Name(I*, uint32_t index, RValue* o) {                            \
        const RoomBackground* slot = Slot(index);                               \
        return BuiltinResult(o, slot ? static_cast<double>(slot->field) : 0.0); \
    }                                                                           \
    bool Set_##Name(I*, uint32_t index, V* v) {                                 \
        if (RoomBackground* slot = Slot(index)) slot->field = convert(v);       \
        return true;                                                            \
    }
// The third argument decides what the slot keeps. BuiltinValue_Float keeps fractions in single
// precision, so an x of 0.1 reads back as about 0.100000001; BuiltinValue_Int stores a whole
// number; BuiltinValue_Flag stores an on/off state, which the getter's cast to double gives back
// as 1 or 0.
VT_SLOT_VARIABLE(BackgroundVisible, visible, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundForeground, foreground, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundIndex, index, BuiltinValue_Int)
VT_SLOT_VARIABLE(BackgroundX, x, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundY, y, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundHTiled, tileHorizontally, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundVTiled, tileVertically, BuiltinValue_Flag)
VT_SLOT_VARIABLE(BackgroundXScale, xscale, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundYScale, yscale, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundHSpeed, hspeed, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundVSpeed, vspeed, BuiltinValue_Float)
VT_SLOT_VARIABLE(BackgroundAlpha, alpha, BuiltinValue_Float)
#undef VT_SLOT_VARIABLE

// The blend colour is read and written as an int32 (the record keeps its bits).
bool Get_BackgroundBlend(I*, uint32_t index, RValue* o) {
    // The cast makes colours with the top bit set read as negative numbers: a stored 0xFF0000FF
    // reads as -16776961.
    const RoomBackground* slot = Slot(index);
    return BuiltinResult(o, slot ? static_cast<int32_t>(slot->blend) : 0);
}
bool Set_BackgroundBlend(I*, uint32_t index, V* v) {
    // The conversion back to unsigned wraps and loses no bits: writing -1 stores 0xFFFFFFFF, which
    // then reads as -1 again.
    if (RoomBackground* slot = Slot(index))
        slot->blend = static_cast<uint32_t>(BuiltinValue_Int(v));
    return true;
}

// The size of the background the slot shows; 0 when there is none.
bool Get_BackgroundWidth(I*, uint32_t index, RValue* o) {
    // The background is looked up from the slot's index at each read, so the size follows a write
    // to background_index at once.
    const RoomBackground* slot = Slot(index);
    const CBackground* background = slot ? Background_Data(slot->index) : nullptr;
    // This is the background's own width; the slot's xscale is not applied. Both a missing room
    // and an index without a background end here as null and give 0.
    return BuiltinResult(o, background ? background->GetWidth() : 0);
}
bool Get_BackgroundHeight(I*, uint32_t index, RValue* o) {
    const RoomBackground* slot = Slot(index);
    const CBackground* background = slot ? Background_Data(slot->index) : nullptr;
    // As with the width, the slot's yscale plays no part in the result.
    return BuiltinResult(o, background ? background->GetHeight() : 0);
}

// [views] --------------------------------------------------------------------

RoomView* View(uint32_t index) {
    // Same contract as Slot: null means no current room, and the accessors test for it.
    if (!RunRooms.current) return nullptr;
    // A view number out of range reads and writes view 0, so a loop that runs past the last view
    // changes the first one.
    return &RunRooms.current->m_Views[BuiltinValue_Index(index, ROOM_VIEW_COUNT)];
}

bool Get_ViewCurrent(I*, uint32_t, RValue* o) {
    // The number comes from the display state and not from the room's record, so it needs no room
    // test and ignores the array index.
    return BuiltinResult(o, DisplayState.viewCurrent);
}

// A field of view number index; bounds: the visible-area bounds follow it.
#define VT_VIEW_VARIABLE(Name, field, convert, bounds)                          \
    bool Get_##Name(I*, uint32_t index, RValue* o) {                            \
        const RoomView* view = View(index);                                     \
        return BuiltinResult(o, view ? static_cast<double>(view->field) : 0.0); \
    }                                                                           \
    bool Set_##Name(I*, uint32_t index, V* v) {                                 \
        RoomView* view = View(index);                                           \
        if (!view) return true;                                                 \
        view->field = convert(v);                                               \
        if (bounds) GR_D3D_Invalidate_View_Bounds();                            \
        return true;                                                            \
    }
// The last argument is true for the fields that place a view: its rectangle, its port and its
// angle. Their setters store first and then invalidate the bounds, whichever view was written and
// even if the value is unchanged. A new field that affects the visible area must pass true, or the
// bounds would stay those of the old view. View positions keep fractions, while port fields are
// whole numbers.
VT_VIEW_VARIABLE(ViewVisible, visible, BuiltinValue_Flag, false)
VT_VIEW_VARIABLE(ViewXView, viewX, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewYView, viewY, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewWView, viewWidth, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewHView, viewHeight, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewXPort, portX, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewYPort, portY, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewWPort, portWidth, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewHPort, portHeight, BuiltinValue_Int, true)
VT_VIEW_VARIABLE(ViewAngle, angle, BuiltinValue_Float, true)
VT_VIEW_VARIABLE(ViewHBorder, hborder, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewVBorder, vborder, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewHSpeed, hspeed, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewVSpeed, vspeed, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewObject, followObject, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewSurfaceId, surfaceId, BuiltinValue_Int, false)
VT_VIEW_VARIABLE(ViewCamera, cameraId, BuiltinValue_Int, false)
#undef VT_VIEW_VARIABLE

}  // namespace

// The order of the calls is the order of the table, so a row inserted in the middle moves those
// after it. A null setter marks a variable that has no write function.
void RegisterRoomVariables() {
    AddBuiltinVariable("room_width", Get_RoomWidth, Set_RoomWidth, false);
    AddBuiltinVariable("room_height", Get_RoomHeight, Set_RoomHeight, false);
    AddBuiltinVariable("room_caption", Get_RoomCaption, Set_RoomCaption, true);
    AddBuiltinVariable("room_speed", Get_RoomSpeed, Set_RoomSpeed, true);
    AddBuiltinVariable("room_persistent", Get_RoomPersistent, Set_RoomPersistent, true);
    AddBuiltinVariable("background_color", Get_BackgroundColour, Set_BackgroundColour, true);
    AddBuiltinVariable("background_showcolor", Get_BackgroundShowColour, Set_BackgroundShowColour,
                       true);
    // The second spelling is an entry of its own in the table but shares the getter and setter, so
    // both names act on the same field of the room.
    AddBuiltinVariable("background_colour", Get_BackgroundColour, Set_BackgroundColour, true);
    AddBuiltinVariable("background_showcolour", Get_BackgroundShowColour, Set_BackgroundShowColour,
                       true);

    AddBuiltinVariable("background_visible", Get_BackgroundVisible, Set_BackgroundVisible, true);
    AddBuiltinVariable("background_foreground", Get_BackgroundForeground, Set_BackgroundForeground,
                       true);
    AddBuiltinVariable("background_index", Get_BackgroundIndex, Set_BackgroundIndex, true);
    AddBuiltinVariable("background_x", Get_BackgroundX, Set_BackgroundX, true);
    AddBuiltinVariable("background_y", Get_BackgroundY, Set_BackgroundY, true);
    // Width and height are derived from the background shown, so there is nothing in the slot to
    // write.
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

    // This is one switch for the whole room, made with the room macro, so an array index on it is
    // ignored, unlike the view fields below.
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
