// Skeleton animation built-ins. The skeleton runtime that poses, mixes and
// draws skeleton sprites is not part of this build (engine/effects holds its
// stand-in), so every built-in here takes the road of a self instance
// without a skeleton, or of a sprite that is not a skeleton sprite: it reads
// what it reads before that test and writes its failure result. The lists
// report a sprite that is not a skeleton and a ds list that does not exist.
//
// draw_skeleton_instance and skeleton_attachment_create are registered with
// fewer arguments than they take; they read no argument beyond the count
// passed.
#include "engine/builtins/graphic_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_handles.h"

namespace {

// The self instance's skeleton, made on first use for a skeleton sprite.
CSkeletonInstance* Skeleton(CInstance* self) {
    return self ? self->GetSkeletonInstance() : nullptr;
}

// The skeleton data of the sprite argument, null for any other sprite.
CSkeletonSprite* SkeletonSpriteArg(RValue* args, int n) {
    const CSprite* sprite = Sprite_Data(GetArgInt32(args, n));
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) return nullptr;
    return sprite->m_pSkeletonSprite.get();
}

// [animation tracks] ------------------------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonAnimationSet) {
    result = RValue::Real(Skeleton(self) ? 1 : 0);
    if (!Skeleton(self)) return;
    GetArgString(args, 0);
    self->i_imageindex = 0;
}

// One function for skeleton_animation_get (no argument) and
// skeleton_animation_get_ext (the track).
GRAPHIC_BUILTIN(F_SkeletonAnimationGet) {
    result = RValue::Text("");
    if (Skeleton(self) && argc == 1) GetArgInt32(args, 0);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationMix) {
    GetArgString(args, 0);
    GetArgString(args, 1);
    GetArgFloat(args, 2);
    result = RValue::Real(Skeleton(self) ? 1 : -1);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationSetExt) {
    result = RValue::Real(-1);
    if (!Skeleton(self)) return;
    GetArgString(args, 0);
    if (GetArgInt32(args, 1) == 0) self->i_imageindex = 0;
    result = RValue::Real(1);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationGetDuration) {
    result = RValue::Real(0);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationGetFrames) {
    result = RValue::Real(0);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationClear) {
    result = RValue::Real(0);
}

// With a skeleton whose track is empty the frame is 0.
GRAPHIC_BUILTIN(F_SkeletonAnimationGetFrame) {
    result = RValue::Real(Skeleton(self) ? 0 : -1);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationSetFrame) {
    result = RValue::Real(0);
}

// [skins, attachments, collision drawing] ---------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonSkinSet) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SkeletonSkinGet) {
    result = RValue::Text("");
}

// The slot name is read before the skeleton is looked for.
GRAPHIC_BUILTIN(F_SkeletonAttachmentSet) {
    result = RValue::Real(-1);
    GetArgString(args, 0);
}

GRAPHIC_BUILTIN(F_SkeletonAttachmentGet) {
    result = RValue::Text("");
}

GRAPHIC_BUILTIN(F_SkeletonAttachmentCreate) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SkeletonCollisionDrawSet) {
    result = RValue::Real(-1);
}

// [bone maps] ----------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonBoneDataGet) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SkeletonBoneDataSet) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SkeletonBoneStateGet) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SkeletonBoneStateSet) {
    result = RValue::Real(-1);
}

// [drawing] ------------------------------------------------------------------------------
// -1 always; the sprite is read first and nothing is drawn unless it is a
// skeleton sprite.

GRAPHIC_BUILTIN(F_DrawSkeleton) {
    result = RValue::Real(-1);
    SkeletonSpriteArg(args, 0);
}

GRAPHIC_BUILTIN(F_DrawSkeletonTime) {
    result = RValue::Real(-1);
    SkeletonSpriteArg(args, 0);
}

GRAPHIC_BUILTIN(F_DrawSkeletonInstance) {
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_DrawSkeletonCollision) {
    result = RValue::Real(-1);
    SkeletonSpriteArg(args, 0);
}

// [lists] --------------------------------------------------------------------------------

// The names of a skeleton sprite appended to a ds list; a skeleton with no
// data of its own has none to append.
void ListInto(RValue& result, RValue* args, const char* notSkeleton) {
    result = RValue::Real(-1);
    if (!SkeletonSpriteArg(args, 0)) {
        RaiseError(notSkeleton, false);
        return;
    }
    if (!Ds.lists.Get(GetArgInt32(args, 1)))
        RaiseError("Data structure with index does not exist.", false);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationList) {
    ListInto(result, args, "skeleton_animation_list: Sprite is not a Skeleton");
}

GRAPHIC_BUILTIN(F_SkeletonSkinList) {
    ListInto(result, args, "skeleton_skin_list: Sprite is not a Skeleton");
}

GRAPHIC_BUILTIN(F_SkeletonSlotData) {
    ListInto(result, args, "skeleton_slot_map: Sprite is not a Skeleton");
}

// [bounds] -------------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonGetMinmax) {
    const double none[4] = {0, 0, 0, 0};
    SetResultRealArray(result, 4, none);
}

GRAPHIC_BUILTIN(F_SkeletonGetNumBounds) {
    result = RValue::Real(0);
}

// No such box: the point count 0 and an empty name.
GRAPHIC_BUILTIN(F_SkeletonGetBounds) {
    const double count = 0;
    SetResultRealArray(result, 1, &count);
    const RValue name = RValue::Text("");
    SetArrayElement(&result, &name, 1);
}

constexpr GraphicEntry kSkeletonEntries[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 4},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2},
    {"skeleton_skin_list", F_SkeletonSkinList, 2},
    {"skeleton_slot_data", F_SkeletonSlotData, 2},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
    {"skeleton_get_minmax", F_SkeletonGetMinmax, 0},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
};

}  // namespace

void RegisterGraphicSkeletonFunctions() {
    RegisterGraphicEntries(kSkeletonEntries);
}
