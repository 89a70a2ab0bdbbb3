// The instance built-in variables other than physics: registered first of
// all built-ins, so x is id 0 and y id 1.
//
// Sections: [position and motion] [identity, alarms, flags and depth]
// [bounding box] [sprite and image] [path and timeline] [common values]
// [layer and the rest] [registration]
//
// Getters give numbers; setters take v as a number (builtin_variables.h) and
// go through the instance's own setters wherever derived state (velocity,
// bounding box, collision index, depth order) must follow.
#include <cmath>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/display_state.h"
#include "engine/room/layers.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/support/async_requests.h"

namespace {

using I = CInstance;
using V = const RValue;

// [position and motion] ------------------------------------------------------

bool Get_X(I* s, uint32_t, RValue* o) {
    // Positions are kept in single precision, which holds whole numbers exactly only up to
    // 16777216. Assigning 16777217 reads back as 16777216.
    return BuiltinResult(o, s->i_x);
}
bool Set_X(I* s, uint32_t, V* v) {
    // Both coordinates go to SetPosition, with the current y for the one that does not change.
    // Writing i_x directly would leave the state derived from the position behind. A script that
    // sets x and then y therefore makes two moves.
    s->SetPosition(BuiltinValue_Float(v), s->i_y);
    return true;
}
bool Get_Y(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_y);
}
bool Set_Y(I* s, uint32_t, V* v) {
    s->SetPosition(s->i_x, BuiltinValue_Float(v));
    return true;
}

// Plain float fields: stored as they are.
#define VT_FLOAT_FIELD(Name, field)              \
    bool Get_##Name(I* s, uint32_t, RValue* o) { \
        return BuiltinResult(o, s->field);       \
    }                                            \
    bool Set_##Name(I* s, uint32_t, V* v) {      \
        s->field = BuiltinValue_Float(v);        \
        return true;                             \
    }
// Each line creates a getter and setter pair for one field. Use this list only for fields from
// which nothing else is derived; a field whose change must reach velocity, bounding box or path
// state belongs in the setter list that follows. A getter reads the field directly in both lists.
VT_FLOAT_FIELD(XPrevious, i_xprevious)
VT_FLOAT_FIELD(YPrevious, i_yprevious)
VT_FLOAT_FIELD(XStart, i_xstart)
VT_FLOAT_FIELD(YStart, i_ystart)
VT_FLOAT_FIELD(Friction, i_friction)
VT_FLOAT_FIELD(Gravity, i_gravity)
VT_FLOAT_FIELD(GravityDirection, i_gravitydir)
VT_FLOAT_FIELD(ImageIndex, i_imageindex)
VT_FLOAT_FIELD(ImageAlpha, i_imagealpha)
VT_FLOAT_FIELD(ImageSpeed, i_imagespeed)
VT_FLOAT_FIELD(PathScale, i_pathscale)
VT_FLOAT_FIELD(PathOrientation, i_pathorientation)
VT_FLOAT_FIELD(TimelinePosition, i_timelineposition)
VT_FLOAT_FIELD(TimelineSpeed, i_timelinespeed)
#undef VT_FLOAT_FIELD

// Float fields written through an instance setter.
#define VT_FLOAT_SETTER(Name, field, setter)     \
    bool Get_##Name(I* s, uint32_t, RValue* o) { \
        return BuiltinResult(o, s->field);       \
    }                                            \
    bool Set_##Name(I* s, uint32_t, V* v) {      \
        s->setter(BuiltinValue_Float(v));        \
        return true;                             \
    }
VT_FLOAT_SETTER(HSpeed, i_hspeed, SetHSpeed)
VT_FLOAT_SETTER(VSpeed, i_vspeed, SetVSpeed)
VT_FLOAT_SETTER(Direction, i_direction, SetDirection)
VT_FLOAT_SETTER(Speed, i_speed, SetSpeed)
VT_FLOAT_SETTER(ImageXScale, i_imagescalex, SetImageXScale)
VT_FLOAT_SETTER(ImageYScale, i_imagescaley, SetImageYScale)
VT_FLOAT_SETTER(ImageAngle, i_imageangle, SetImageAngle)
VT_FLOAT_SETTER(PathPosition, i_pathposition, SetPathPosition)
VT_FLOAT_SETTER(PathPositionPrevious, i_pathpositionprevious, SetPathPositionPrevious)
VT_FLOAT_SETTER(PathSpeed, i_pathspeed, SetPathSpeed)
#undef VT_FLOAT_SETTER

// [identity, alarms, flags and depth] ----------------------------------------

bool Get_ObjectIndex(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_objindex);
}
bool Get_Id(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_id);
}

// Alarm n is the array index when it is 0-11, else alarm 0.
int32_t AlarmOf(uint32_t index) {
    // The bound keeps the index inside the alarm array: alarm[3] gives 3, while alarm[12] gives 0
    // and so touches the first alarm. The getter and the setter both use this, so they always
    // agree on the slot.
    return static_cast<int32_t>(BuiltinValue_Index(index, INSTANCE_ALARM_COUNT));
}
bool Get_Alarm(I* s, uint32_t index, RValue* o) {
    return BuiltinResult(o, s->GetAlarm(AlarmOf(index)));
}
bool Set_Alarm(I* s, uint32_t index, V* v) {
    // Alarms count in whole numbers, so the value is made an integer before SetAlarm gets it.
    s->SetAlarm(AlarmOf(index), BuiltinValue_FNearest(v));
    return true;
}

// Boolean fields that any non-zero value sets (so -1 sets them).
#define VT_NONZERO_FIELD(Name, field)              \
    bool Get_##Name(I* s, uint32_t, RValue* o) {   \
        return BuiltinResult(o, s->field ? 1 : 0); \
    }                                              \
    bool Set_##Name(I* s, uint32_t, V* v) {        \
        s->field = BuiltinValue_FNearest(v) != 0;  \
        return true;                               \
    }
// The fields are stored directly, without an instance setter. They treat negative numbers
// differently from the timeline flags further down: solid = -1 gives true, while timeline_loop =
// -1 gives false.
VT_NONZERO_FIELD(Solid, i_solid)
VT_NONZERO_FIELD(Visible, i_visible)
VT_NONZERO_FIELD(Persistent, i_persistent)
#undef VT_NONZERO_FIELD

bool Get_Depth(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_depth);
}
// An unchanged depth queues nothing; a new one moves the instance between
// depth layers and queues it (once) to be filed again after the phase.
bool Set_Depth(I* s, uint32_t, V* v) {
    // Narrowed to float before the comparison, because i_depth is compared at that precision.
    // Assigning 0.1 twice must count as unchanged the second time, but the double 0.1 differs from
    // the float 0.1 and would look like a new depth each time.
    const float d = BuiltinValue_Float(v);
    if (d == s->i_depth) return true;
    // The field is written before the layer call, which receives only the room and the instance
    // and so has to find the new depth there.
    s->i_depth = d;
    Layer_InstanceDepthChanged(RunRooms.current, s);
    // Several changes to one instance before the queue is worked off leave a single entry, and the
    // depth read from the instance at that time is the last one assigned.
    RunQueues.depthChange.AppendOnce(s);
    return true;
}

// [bounding box] -------------------------------------------------------------

const tagZKRECT& Box(I* s) {
    // The box is computed on demand: a move only has to mark it dirty, and the work is done at the
    // next read. Code in this file that needs an edge should go through here, since i_bbox may be
    // out of date while the flag is set. The result refers to the instance's own box, so read it
    // at once and do not keep it across a move.
    if (s->i_bboxdirty) s->ComputeBoundingBox(true);
    return s->i_bbox;
}
bool Get_BBoxLeft(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, Box(s).left);
}
bool Get_BBoxRight(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, Box(s).right);
}
bool Get_BBoxTop(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, Box(s).top);
}
bool Get_BBoxBottom(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, Box(s).bottom);
}

// [sprite and image] ---------------------------------------------------------

bool Get_SpriteIndex(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_spriteindex);
}
bool Set_SpriteIndex(I* s, uint32_t, V* v) {
    // The index is converted by ValueToInt32, where mask_index uses BuiltinValue_FNearest, so do
    // not assume that both treat a fraction alike. The setter is used because the sprite has a
    // part in the bounding box.
    s->SetSpriteIndex(ValueToInt32(v));
    return true;
}

bool Get_ImageSingle(I* s, uint32_t, RValue* o) {
    // Answers -1 while the image is animated, otherwise the frame it stands on. With a speed of
    // 0.5 the result is -1; with a speed of 0 and index 3 it is 3.
    return BuiltinResult(o, s->i_imagespeed != 0.0f ? -1.0 : s->i_imageindex);
}
bool Set_ImageSingle(I* s, uint32_t, V* v) {
    // A value of 0 or more stops the animation on that frame, and a fraction such as 2.5 is kept.
    // A negative value starts the animation at speed 1 and leaves the frame alone. Reading and
    // writing back is thus not neutral: an instance at speed 0.5 reads as -1, and assigning that
    // -1 sets its speed to 1.
    const double d = BuiltinValue_Real(v);
    if (d >= 0.0) {
        s->i_imageindex = static_cast<float>(d);
        s->i_imagespeed = 0.0f;
    } else {
        s->i_imagespeed = 1.0f;
    }
    return true;
}

bool Get_ImageNumber(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->GetImageNumber());
}

// A sprite measure times a scale, in single precision; 0 without a sprite.
bool SpriteMeasure(I* s, RValue* o, int32_t CSprite::*measure, float scale) {
    // The member pointer selects the width, height or origin field, so four getters share the
    // lookup and the missing-sprite case. The sign of the scale is kept: a width of 32 gives 48 at
    // scale 1.5 and -32 at scale -1.
    const CSprite* sprite = Sprite_Data(s->i_spriteindex);
    return BuiltinResult(o, sprite ? static_cast<float>(sprite->*measure) * scale : 0.0f);
}
bool Get_SpriteWidth(I* s, uint32_t, RValue* o) {
    return SpriteMeasure(s, o, &CSprite::m_width, s->i_imagescalex);
}
bool Get_SpriteHeight(I* s, uint32_t, RValue* o) {
    return SpriteMeasure(s, o, &CSprite::m_height, s->i_imagescaley);
}
// The origin is scaled like the width, so an origin of 8 at scale -1 reads as -8.
bool Get_SpriteXOffset(I* s, uint32_t, RValue* o) {
    return SpriteMeasure(s, o, &CSprite::m_xorigin, s->i_imagescalex);
}
bool Get_SpriteYOffset(I* s, uint32_t, RValue* o) {
    return SpriteMeasure(s, o, &CSprite::m_yorigin, s->i_imagescaley);
}

bool Get_ImageBlend(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_imageblend);
}
bool Set_ImageBlend(I* s, uint32_t, V* v) {
    // Goes through 64 bits because a colour can use all 32 bits of the field: 4294967295 does not
    // fit a signed 32-bit integer, and casting a negative double straight to unsigned is undefined
    // in C++. The last cast keeps the low 32 bits, so -1 ends as 4294967295.
    s->i_imageblend = static_cast<uint32_t>(DoubleToInt64(BuiltinValue_Real(v)));
    return true;
}

bool Get_MaskIndex(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_maskindex);
}
bool Set_MaskIndex(I* s, uint32_t, V* v) {
    // Goes through the instance's setter, as the mask decides the collision shape and the state
    // derived from it has to follow.
    s->SetMaskIndex(BuiltinValue_FNearest(v));
    return true;
}

// [path and timeline] --------------------------------------------------------

bool Get_PathIndex(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_pathindex);
}
bool Get_PathEndAction(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_pathend);
}
bool Set_PathEndAction(I* s, uint32_t, V* v) {
    // A plain store: nothing happens to a path already being followed at the moment of assignment.
    s->i_pathend = BuiltinValue_FNearest(v);
    return true;
}
bool Get_TimelineIndex(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_timelineindex);
}
// Only the index changes: position and running state stay as they were.
bool Set_TimelineIndex(I* s, uint32_t, V* v) {
    s->i_timelineindex = BuiltinValue_FNearest(v);
    return true;
}
// Flags that need a positive value (so -1 clears them).
bool Get_TimelineRunning(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_timelinerunning ? 1 : 0);
}
bool Set_TimelineRunning(I* s, uint32_t, V* v) {
    s->i_timelinerunning = BuiltinValue_Flag(v);
    return true;
}
bool Get_TimelineLoop(I* s, uint32_t, RValue* o) {
    return BuiltinResult(o, s->i_timelineloop ? 1 : 0);
}
bool Set_TimelineLoop(I* s, uint32_t, V* v) {
    s->i_timelineloop = BuiltinValue_Flag(v);
    return true;
}

// [common values] ------------------------------------------------------------

bool Get_AsyncLoad(I*, uint32_t, RValue* o) {
    // This getter and event_data read state shared by the whole run, so the result is the same for
    // whichever instance is asked.
    return BuiltinResult(o, AsyncRequests.loadMap);
}
bool Get_EventData(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.eventDataMap);
}

// [layer and the rest] -------------------------------------------------------

bool Get_DisplayAA(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, DisplayState.displayAA);
}
bool Get_DeltaTime(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, static_cast<double>(RunState.deltaTime));
}
// A constant answer; the graphics state is not consulted.
bool Get_WebGLEnabled(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, 1);
}

// Layers the system made for a depth are not reported.
bool Get_Layer(I* s, uint32_t, RValue* o) {
    // The flag is tested before the id because Set_Layer can leave an id in i_layer without the
    // instance being on that layer. The result is -1 in three cases: the instance is on no layer,
    // the room has no layer with that id, or the layer is a dynamic one.
    const CLayer* layer = s->i_onlayer ? Layer_FindById(RunRooms.current, s->i_layer) : nullptr;
    return BuiltinResult(o, layer && !layer->m_dynamic ? layer->m_id : -1);
}
// The instance leaves its layer and joins the one with the new id, taking its
// depth; without such a layer it stays on none, keeping the id.
bool Set_Layer(I* s, uint32_t, V* v) {
    // Removal comes first, while i_layer still holds the old id. The call gets only the room and
    // the instance, so overwriting the id beforehand would take away its record of the layer to
    // leave.
    Layer_RemoveInstance(RunRooms.current, s);
    s->i_layer = DoubleToInt32(BuiltinValue_Real(v));
    // If the room has no layer 7, assigning 7 leaves i_layer at 7, adds the instance nowhere, and
    // reading layer gives -1.
    if (CLayer* layer = Layer_FindById(RunRooms.current, s->i_layer)) {
        Layer_AddInstanceToLayer(RunRooms.current, layer, s);
    }
    return true;
}

}  // namespace

// [registration] -------------------------------------------------------------

void RegisterInstanceMotionVariables() {
    // Ids follow the order of registration, so these two lines must stay first, and a variable
    // inserted in the middle changes the id of each one after it. The final flag is true where
    // there is a setter and false where the setter is null.
    AddBuiltinVariable("x", Get_X, Set_X, true);
    AddBuiltinVariable("y", Get_Y, Set_Y, true);
    AddBuiltinVariable("xprevious", Get_XPrevious, Set_XPrevious, true);
    AddBuiltinVariable("yprevious", Get_YPrevious, Set_YPrevious, true);
    AddBuiltinVariable("xstart", Get_XStart, Set_XStart, true);
    AddBuiltinVariable("ystart", Get_YStart, Set_YStart, true);
    AddBuiltinVariable("hspeed", Get_HSpeed, Set_HSpeed, true);
    AddBuiltinVariable("vspeed", Get_VSpeed, Set_VSpeed, true);
    AddBuiltinVariable("direction", Get_Direction, Set_Direction, true);
    AddBuiltinVariable("speed", Get_Speed, Set_Speed, true);
    AddBuiltinVariable("friction", Get_Friction, Set_Friction, true);
    AddBuiltinVariable("gravity", Get_Gravity, Set_Gravity, true);
    AddBuiltinVariable("gravity_direction", Get_GravityDirection, Set_GravityDirection, true);

    // The object and the id identify the instance and have no setter, so scripts can read them but
    // not assign them.
    AddBuiltinVariable("object_index", Get_ObjectIndex, nullptr, false);
    AddBuiltinVariable("id", Get_Id, nullptr, false);
    AddBuiltinVariable("alarm", Get_Alarm, Set_Alarm, true);
    AddBuiltinVariable("solid", Get_Solid, Set_Solid, true);
    AddBuiltinVariable("visible", Get_Visible, Set_Visible, true);
    AddBuiltinVariable("persistent", Get_Persistent, Set_Persistent, true);
    AddBuiltinVariable("depth", Get_Depth, Set_Depth, true);

    // The edges are results computed from other state, so they are read-only; a script moves them
    // by changing position, sprite, mask or scale.
    AddBuiltinVariable("bbox_left", Get_BBoxLeft, nullptr, false);
    AddBuiltinVariable("bbox_right", Get_BBoxRight, nullptr, false);
    AddBuiltinVariable("bbox_top", Get_BBoxTop, nullptr, false);
    AddBuiltinVariable("bbox_bottom", Get_BBoxBottom, nullptr, false);

    AddBuiltinVariable("sprite_index", Get_SpriteIndex, Set_SpriteIndex, true);
    AddBuiltinVariable("image_index", Get_ImageIndex, Set_ImageIndex, true);
    AddBuiltinVariable("image_single", Get_ImageSingle, Set_ImageSingle, true);
    AddBuiltinVariable("image_number", Get_ImageNumber, nullptr, false);
    // Sprite measures are products of the sprite's size and the scale, so there is no field to
    // assign. To double a width of 32, a script sets image_xscale to 2, and sprite_width then
    // reads 64.
    AddBuiltinVariable("sprite_width", Get_SpriteWidth, nullptr, false);
    AddBuiltinVariable("sprite_height", Get_SpriteHeight, nullptr, false);
    AddBuiltinVariable("sprite_xoffset", Get_SpriteXOffset, nullptr, false);
    AddBuiltinVariable("sprite_yoffset", Get_SpriteYOffset, nullptr, false);
    AddBuiltinVariable("image_xscale", Get_ImageXScale, Set_ImageXScale, true);
    AddBuiltinVariable("image_yscale", Get_ImageYScale, Set_ImageYScale, true);
    AddBuiltinVariable("image_angle", Get_ImageAngle, Set_ImageAngle, true);
    AddBuiltinVariable("image_alpha", Get_ImageAlpha, Set_ImageAlpha, true);
    AddBuiltinVariable("image_blend", Get_ImageBlend, Set_ImageBlend, true);
    AddBuiltinVariable("image_speed", Get_ImageSpeed, Set_ImageSpeed, true);
    AddBuiltinVariable("mask_index", Get_MaskIndex, Set_MaskIndex, true);

    // Read-only, whereas timeline_index below can be assigned.
    AddBuiltinVariable("path_index", Get_PathIndex, nullptr, false);
    AddBuiltinVariable("path_position", Get_PathPosition, Set_PathPosition, true);
    AddBuiltinVariable("path_positionprevious", Get_PathPositionPrevious, Set_PathPositionPrevious,
                       true);
    AddBuiltinVariable("path_speed", Get_PathSpeed, Set_PathSpeed, true);
    AddBuiltinVariable("path_scale", Get_PathScale, Set_PathScale, true);
    AddBuiltinVariable("path_orientation", Get_PathOrientation, Set_PathOrientation, true);
    AddBuiltinVariable("path_endaction", Get_PathEndAction, Set_PathEndAction, true);
    AddBuiltinVariable("timeline_index", Get_TimelineIndex, Set_TimelineIndex, true);
    AddBuiltinVariable("timeline_position", Get_TimelinePosition, Set_TimelinePosition, true);
    AddBuiltinVariable("timeline_speed", Get_TimelineSpeed, Set_TimelineSpeed, true);
    AddBuiltinVariable("timeline_running", Get_TimelineRunning, Set_TimelineRunning, true);
    AddBuiltinVariable("timeline_loop", Get_TimelineLoop, Set_TimelineLoop, true);

    // The shared kind is registered with a getter alone, which suits values that no instance owns.
    AddSharedInstanceVariable("async_load", Get_AsyncLoad);
    AddSharedInstanceVariable("event_data", Get_EventData);
}

// Kept apart from the motion variables because the physics family is registered between the two,
// and joining them would change the ids.
void RegisterInstanceLayerVariables() {
    AddSharedInstanceVariable("display_aa", Get_DisplayAA);
    AddSharedInstanceVariable("delta_time", Get_DeltaTime);
    AddSharedInstanceVariable("webgl_enabled", Get_WebGLEnabled);
    AddBuiltinVariable("layer", Get_Layer, Set_Layer, true);
}

// The three calls fix the id ranges: motion first, since x and y need ids 0 and 1, then physics,
// then the layer group.
void RegisterInstanceVariables() {
    RegisterInstanceMotionVariables();
    RegisterPhysicsVariables();
    RegisterInstanceLayerVariables();
}

// Entry point that builds the whole table. Clearing first means that a repeated call starts over
// instead of adding each name a second time. Instance variables must precede the global ones, or x
// would no longer have id 0.
void InitBuiltinVariables() {
    BuiltinVariables_Clear();
    RegisterInstanceVariables();
    RegisterGlobalVariables();
}
