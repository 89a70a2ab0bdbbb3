// The instance block of a saved game. Every item is one typed buffer write
// or read: s32 (booleans as 0 or 1), f32 or u32, in this order:
//   id, deactivated, object index, sprite index;
//   image index, speed, x scale, y scale, angle, alpha (f32), blend (u32),
//   mask index, depth (f32), precise;
//   x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction,
//   gravity direction, gravity, hspeed, vspeed (f32);
//   box left, right, top, bottom;
//   visible, solid, persistent; alarms 0-11;
//   marked, path index, path position, previous position, speed, scale,
//   orientation (f32), path end, path x start, y start (f32);
//   timeline index, previous position, position, speed (f32), running, loop,
//   outside room; layer;
//   then, when the instance has slots: s32 n and n values in slot order.
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/variable_names.h"
#include "engine/support/buffer.h"
#include "engine/support/value_buffer.h"

namespace {

// The smallest value in the byte form: its kind word.
constexpr int32_t kMinValueBytes = 4;

class BlockWriter {
public:
    explicit BlockWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t v) { Put(buffer_s32, static_cast<double>(v)); }
    void Bool(bool v) { S32(v ? 1 : 0); }
    void F32(float v) { Put(buffer_f32, static_cast<double>(v)); }
    void U32(uint32_t v) { Put(buffer_u32, static_cast<double>(v)); }

private:
    void Put(int32_t type, double v) {
        const RValue value = RValue::Real(v);
        m_buffer->Write(type, &value);
    }
    IBuffer* m_buffer;
};

// Reads items until one fails; from then on every item reads as 0.
class BlockReader {
public:
    explicit BlockReader(IBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32() { return Get(buffer_s32) ? ValueToInt32(&m_value) : 0; }
    bool Bool() { return Get(buffer_s32) && ValueToBool(&m_value); }
    float F32() { return Get(buffer_f32) ? static_cast<float>(ValueToReal(&m_value)) : 0.0f; }
    uint32_t U32() { return Get(buffer_u32) ? static_cast<uint32_t>(ValueToInt64(&m_value)) : 0; }
    bool Ok() const { return m_ok; }

private:
    bool Get(int32_t type) {
        if (!m_ok) return false;
        m_ok = m_buffer->Read(type, &m_value) == 0;
        return m_ok;
    }
    IBuffer* m_buffer;
    RValue m_value;
    bool m_ok = true;
};

}  // namespace

void CInstance::Save(IBuffer* buffer) {
    if (i_bboxdirty) ComputeBoundingBox(true);
    BlockWriter w(buffer);
    w.S32(i_id);
    w.Bool(i_deactivated);
    w.S32(i_objindex);
    w.S32(i_spriteindex);
    w.F32(i_imageindex);
    w.F32(i_imagespeed);
    w.F32(i_imagescalex);
    w.F32(i_imagescaley);
    w.F32(i_imageangle);
    w.F32(i_imagealpha);
    w.U32(i_imageblend);
    w.S32(i_maskindex);
    w.F32(i_depth);
    w.Bool(i_precise);
    for (float v : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed,
                    i_friction, i_gravitydir, i_gravity, i_hspeed, i_vspeed}) {
        w.F32(v);
    }
    w.S32(i_bbox.left);
    w.S32(i_bbox.right);
    w.S32(i_bbox.top);
    w.S32(i_bbox.bottom);
    w.Bool(i_visible);
    w.Bool(i_solid);
    w.Bool(i_persistent);
    for (int32_t alarm : i_timer) w.S32(alarm);
    w.Bool(i_marked);
    w.S32(i_pathindex);
    w.F32(i_pathposition);
    w.F32(i_pathpositionprevious);
    w.F32(i_pathspeed);
    w.F32(i_pathscale);
    w.F32(i_pathorientation);
    w.S32(i_pathend);
    w.F32(i_pathxstart);
    w.F32(i_pathystart);
    w.S32(i_timelineindex);
    w.F32(i_timelinepositionprevious);
    w.F32(i_timelineposition);
    w.F32(i_timelinespeed);
    w.Bool(i_timelinerunning);
    w.Bool(i_timelineloop);
    w.Bool(i_outsideroom);
    w.S32(i_layer);

    if (m_SlotCount == 0) return;
    const int32_t n = Variable_InstanceNameCount();
    w.S32(n);
    for (int32_t slot = 0; slot < n; ++slot) WriteValueToBuffer(GetOrCreateVar(slot), buffer);
}

bool CInstance::Load(IBuffer* buffer, bool link) {
    BlockReader r(buffer);
    i_id = r.S32();
    i_deactivated = r.Bool();
    const int32_t objectIndex = r.S32();
    if (!r.Ok()) return false;
    SetObjectIndex(objectIndex, link && !i_deactivated);
    i_spriteindex = r.S32();
    i_imageindex = r.F32();
    i_imagespeed = r.F32();
    i_imagescalex = r.F32();
    i_imagescaley = r.F32();
    i_imageangle = r.F32();
    i_imagealpha = r.F32();
    i_imageblend = r.U32();
    i_maskindex = r.S32();
    i_depth = r.F32();
    i_precise = r.Bool();
    for (float* field : {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction,
                         &i_speed, &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed}) {
        *field = r.F32();
    }
    i_bbox.left = r.S32();
    i_bbox.right = r.S32();
    i_bbox.top = r.S32();
    i_bbox.bottom = r.S32();
    i_visible = r.Bool();
    i_solid = r.Bool();
    i_persistent = r.Bool();
    for (int32_t& alarm : i_timer) alarm = r.S32();
    i_marked = r.Bool();
    // A destroyed instance that no destroy listed: the sweep must look for it.
    if (i_marked) RunRooms.sweepWholeList = true;
    i_pathindex = r.S32();
    i_pathposition = r.F32();
    i_pathpositionprevious = r.F32();
    i_pathspeed = r.F32();
    i_pathscale = r.F32();
    i_pathorientation = r.F32();
    i_pathend = r.S32();
    i_pathxstart = r.F32();
    i_pathystart = r.F32();
    i_timelineindex = r.S32();
    i_timelinepositionprevious = r.F32();
    i_timelineposition = r.F32();
    i_timelinespeed = r.F32();
    i_timelinerunning = r.Bool();
    i_timelineloop = r.Bool();
    i_outsideroom = r.Bool();
    i_layer = r.S32();
    if (!r.Ok()) return false;

    if (m_SlotCount == 0) return true;
    const int32_t n = r.S32();
    if (!r.Ok()) return false;
    const int32_t names = Variable_InstanceNameCount();
    if (n != names)
        ReleaseConsole.Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    // A count beyond the known names, or beyond what the bytes left can hold,
    // cannot belong to a real block.
    if (n < 0 || n > names || n > buffer->BytesLeft() / kMinValueBytes) return false;
    for (int32_t slot = 0; slot < n; ++slot) {
        RValue* cell = GetOrCreateVar(slot);
        cell->ReleaseAndClear();
        if (!ReadValueFromBuffer(cell, buffer)) return false;
    }
    return true;
}
