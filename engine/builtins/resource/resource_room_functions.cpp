// The Resource family's room members. They edit room templates, never the
// room that runs: a change shows when the room is next built from its
// template. A setter given an index that names no room does nothing and
// raises nothing; view and background slots outside 0-7 change nothing.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/background.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// Finds a room template by the index in argument 0 and writes script values into its fields, its
// eight background slots, its eight views or its creation lists. ViewArg joins the room and view
// tests into one pointer, so the view functions need a single null check. Single fields are set
// through templates chosen in the registration tables, while grouped settings have functions with
// a fixed argument layout. The two tile built-ins meet in AddTile and differ in scale and colour.
// Registration follows the data file's generation, which decides between one view setter and the
// viewport and camera pairs.
CRoom* RoomArg(Args args) {
    return Room_Data(GetArgInt32(args, 0));
}
// Slot and view indices are tested unsigned, so negative ones are out of range.
bool SlotInRange(int32_t slot) {
    // The cast turns -1 into 4294967295, so one comparison rejects both ends: 0 and 7 pass, while
    // 8 and -1 fail. Background slots and views both rely on this limit before they index their
    // arrays.
    return static_cast<uint32_t>(slot) < 8u;
}
RoomView* ViewArg(Args args) {
    CRoom* room = RoomArg(args);
    const int32_t view = GetArgInt32(args, 1);
    // Points into the room's own array, so a write through it edits the template directly, and the
    // pointer must not outlive the room. The range test runs before the element's address is
    // formed.
    return room && SlotInRange(view) ? &room->m_Views[view] : nullptr;
}

// --- Queries and simple fields -----------------------------------------------

void RoomExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Room_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void RoomName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Room_GetName(GetArgInt32(args, 0)));
}
template <int32_t CRoom::*Field>
void RoomSetInt(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CRoom* r = RoomArg(args)) r->*Field = GetArgInt32(args, 1);
}
template <bool CRoom::*Field>
void RoomSetFlag(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CRoom* r = RoomArg(args)) r->*Field = GetArgBool(args, 1);
}
template <std::string CRoom::*Field>
void RoomSetText(RValue&, CInstance*, CInstance*, int, Args args) {
    CRoom* r = RoomArg(args);
    if (!r) return;
    const char* text = GetArgString(args, 1);
    // The field is a std::string, and assigning a null char pointer to one is undefined behaviour,
    // so null is stored as an empty text.
    r->*Field = text ? text : "";
}
void RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int, Args args) {
    CRoom* r = RoomArg(args);
    if (!r) return;
    // The cast keeps the bit pattern of a negative number: -1 is stored as 0xFFFFFFFF. Whether the
    // colour is shown is a separate field, so the colour is kept even when it is switched off.
    r->m_colour = static_cast<uint32_t>(GetArgInt32(args, 1));
    r->m_showColour = GetArgBool(args, 2);
}

// --- Background slots and views ----------------------------------------------

void RoomSetBackground(RValue&, CInstance*, CInstance*, int, Args args) {
    CRoom* r = RoomArg(args);
    const int32_t slot = GetArgInt32(args, 1);
    // Tested before any write, so a bad slot leaves the template whole and arguments 2 to 11
    // unread.
    if (!r || !SlotInRange(slot)) return;
    RoomBackground& b = r->m_Backgrounds[slot];
    b.visible = GetArgBool(args, 2);
    b.foreground = GetArgBool(args, 3);
    b.index = GetArgInt32(args, 4);
    b.x = GetArgFloat(args, 5);
    b.y = GetArgFloat(args, 6);
    b.tileHorizontally = GetArgBool(args, 7);
    b.tileVertically = GetArgBool(args, 8);
    // No argument carries a scale, so both are put back to 1; a scale the slot had before is lost
    // with this call.
    b.xscale = 1.0f;
    b.yscale = 1.0f;
    b.hspeed = GetArgFloat(args, 9);
    b.vspeed = GetArgFloat(args, 10);
    b.alpha = GetArgFloat(args, 11);
}
// The view's angle and camera stay as they were; nothing past the view
// index is read for a missing room or view.
void RoomSetView(RValue&, CInstance*, CInstance*, int, Args args) {
    RoomView* v = ViewArg(args);
    if (!v) return;
    v->visible = GetArgBool(args, 2);
    // The view rectangle is stored as floats, but the port, borders, speeds and followed object
    // below are whole numbers. Arguments 2 to 15 fill the fields in this order, so a new field in
    // between would shift the later ones.
    v->viewX = GetArgFloat(args, 3);
    v->viewY = GetArgFloat(args, 4);
    v->viewWidth = GetArgFloat(args, 5);
    v->viewHeight = GetArgFloat(args, 6);
    v->portX = GetArgInt32(args, 7);
    v->portY = GetArgInt32(args, 8);
    v->portWidth = GetArgInt32(args, 9);
    v->portHeight = GetArgInt32(args, 10);
    v->hborder = GetArgInt32(args, 11);
    v->vborder = GetArgInt32(args, 12);
    v->hspeed = GetArgInt32(args, 13);
    v->vspeed = GetArgInt32(args, 14);
    v->followObject = GetArgInt32(args, 15);
}
void RoomSetViewport(RValue&, CInstance*, CInstance*, int, Args args) {
    RoomView* v = ViewArg(args);
    if (!v) return;
    v->visible = GetArgBool(args, 2);
    // The port starts at argument 3 here but at 7 in room_set_view, since this call has no view
    // rectangle. That rectangle, the borders, the speeds and the followed object keep their
    // values.
    v->portX = GetArgInt32(args, 3);
    v->portY = GetArgInt32(args, 4);
    v->portWidth = GetArgInt32(args, 5);
    v->portHeight = GetArgInt32(args, 6);
}
void RoomGetViewport(RValue& result, CInstance*, CInstance*, int, Args args) {
    const RoomView* v = ViewArg(args);
    if (!v) {
        // Five zeros keep the array as long as a real answer, so a script may index it without a
        // length test. A hidden view with an empty port at the origin reads the same.
        LayerRealArrayResult(result, {0, 0, 0, 0, 0});
        return;
    }
    // The order matches arguments 2 to 6 of room_set_viewport, so a script can pass the five
    // elements straight back to it.
    LayerRealArrayResult(result, {v->visible ? 1.0 : 0.0, static_cast<double>(v->portX),
                                  static_cast<double>(v->portY), static_cast<double>(v->portWidth),
                                  static_cast<double>(v->portHeight)});
}
void RoomGetCamera(RValue& result, CInstance*, CInstance*, int, Args args) {
    const RoomView* v = ViewArg(args);
    result = RValue::Real(v ? v->cameraId : -1);
}
void RoomSetCamera(RValue&, CInstance*, CInstance*, int, Args args) {
    // The camera id is stored as given, without a look-up, and room_get_camera returns it
    // unchanged.
    if (RoomView* v = ViewArg(args)) v->cameraId = GetArgInt32(args, 2);
}

// --- Rooms and their creation lists ------------------------------------------

void RoomAdd(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(Room_Add());
}
void RoomDuplicate(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Room_Duplicate(GetArgInt32(args, 0)));
}
void RoomAssign(RValue&, CInstance*, CInstance*, int, Args args) {
    // Comes before the attempt, so the name look-ups are told of a change even when the assignment
    // fails and the error is raised.
    ResourceNames_Changed();
    if (!Room_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        RaiseError("Error assigning a room.", false);
}
// A missing room takes no instance id; an added record takes the next one,
// so no instance made later gets it.
void RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, Args args) {
    CRoom* r = RoomArg(args);
    result = RValue::Real(-1);
    if (!r) return;
    const float x = GetArgFloat(args, 1), y = GetArgFloat(args, 2);
    // The script gives the position first and argument 3 last, but AddInstanceEntry takes argument
    // 3 first. Its return value replaces the -1 stored above.
    result = RValue::Real(r->AddInstanceEntry(GetArgInt32(args, 3), x, y));
}
// The template's records stay (the clear operation is empty).
void RoomInstanceClear(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CRoom* r = RoomArg(args)) r->ClearInstanceEntries();
}

// The tile's colour: white under an alpha clamped to 0..1 (NaN as 0) in the
// top byte.
uint32_t TileColour(float alpha) {
    // Written as a negated comparison because each ordered comparison with NaN is false; a plain
    // test for below zero would let NaN through. Converting NaN or a negative product to unsigned
    // below would be undefined.
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    // The fraction is cut off, not rounded: 0.5 gives 127.5, then 127, and so 0x7FFFFFFF. An alpha
    // of 1 gives 0xFFFFFFFF, the same colour that room_tile_add passes.
    return (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0xFFFFFFu;
}

// The background is tested before the room.
void AddTile(RValue& result, Args args, float xscale, float yscale, uint32_t colour) {
    result = RValue::Real(-1);
    const int32_t background = GetArgInt32(args, 1);
    // A missing background raises an error even when the room is missing too. With a valid
    // background, a missing room ends silently, and both cases answer -1.
    if (!Background_Exists(background)) {
        RaiseError("Background does not exist.", false);
        return;
    }
    CRoom* r = RoomArg(args);
    if (!r) return;
    // Arguments 2 to 8 are passed on as seven whole numbers in script order. Scale and colour come
    // from the caller, because room_tile_add has no arguments for them.
    result = RValue::Real(r->AddTile(background, GetArgInt32(args, 2), GetArgInt32(args, 3),
                                     GetArgInt32(args, 4), GetArgInt32(args, 5),
                                     GetArgInt32(args, 6), GetArgInt32(args, 7),
                                     GetArgInt32(args, 8), xscale, yscale, colour));
}
void RoomTileAdd(RValue& result, CInstance*, CInstance*, int, Args args) {
    AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}
void RoomTileAddExt(RValue& result, CInstance*, CInstance*, int, Args args) {
    // Arguments 9 to 11 are read before AddTile makes its checks, so they are converted even when
    // the background or the room is missing.
    const float xscale = GetArgFloat(args, 9), yscale = GetArgFloat(args, 10);
    AddTile(result, args, xscale, yscale, TileColour(GetArgFloat(args, 11)));
}
void RoomTileClear(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CRoom* r = RoomArg(args)) r->ClearTileEntries();
}

}  // namespace

void RegisterRoomResourceFunctions() {
    // Kept in a local because it is needed twice: the viewport names belong in the middle of the
    // order and the camera names at its end. Both branches must agree, or a script could see a
    // mixture of the two sets.
    const bool layers = Header_IsSecondGeneration();
    static const ResourceRow kFields[] = {
        {"room_name", RoomName, 1},
        {"room_exists", RoomExists, 1},
        {"room_get_name", RoomName, 1},
        {"room_set_width", RoomSetInt<&CRoom::m_width>, 2},
        {"room_set_height", RoomSetInt<&CRoom::m_height>, 2},
        {"room_set_caption", RoomSetText<&CRoom::m_caption>, 2},
        {"room_set_persistent", RoomSetFlag<&CRoom::m_persistent>, 2},
        {"room_set_code", RoomSetText<&CRoom::m_codeText>, 2},
        {"room_set_background_color", RoomSetBackgroundColour, 3},
        {"room_set_background_colour", RoomSetBackgroundColour, 3},
        {"room_set_background", RoomSetBackground, 12},
    };
    AddResourceRows(kFields);
    if (layers) {
        static const ResourceRow kViewports[] = {
            {"room_set_viewport", RoomSetViewport, 7},
            {"room_get_viewport", RoomGetViewport, 2},
        };
        AddResourceRows(kViewports);
    } else {
        // This branch is the only place that room_set_view is registered, so a script of a
        // layer-format file has no such name. Its 16 covers arguments 0 to 15.
        static const ResourceRow kViews[] = {{"room_set_view", RoomSetView, 16}};
        AddResourceRows(kViews);
    }
    // These names exist for both formats and follow whichever branch ran. The two tile rows differ
    // by the three extra arguments: 9 covers 0 to 8, and 12 adds the two scales and the alpha.
    static const ResourceRow kLists[] = {
        {"room_set_view_enabled", RoomSetFlag<&CRoom::m_enableViews>, 2},
        {"room_add", RoomAdd, 0},
        {"room_duplicate", RoomDuplicate, 1},
        {"room_assign", RoomAssign, 2},
        {"room_instance_add", RoomInstanceAdd, 4},
        {"room_instance_clear", RoomInstanceClear, 1},
        {"room_tile_add", RoomTileAdd, 9},
        {"room_tile_add_ext", RoomTileAddExt, 12},
        {"room_tile_clear", RoomTileClear, 1},
    };
    AddResourceRows(kLists);
    if (layers) {
        static const ResourceRow kCameras[] = {
            {"room_get_camera", RoomGetCamera, 2},
            {"room_set_camera", RoomSetCamera, 3},
        };
        AddResourceRows(kCameras);
    }
}
