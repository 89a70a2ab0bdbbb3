// Skeleton animation built-ins: the self instance's skeleton (made on first
// use for a skeleton sprite) driven through the skeleton module, skeleton
// sprites listed into ds lists and drawn in a chosen pose.
//
// A built-in that acts on the skeleton writes its failure result first and
// reads its arguments only once the skeleton exists (skeleton_animation_mix
// reads all three first, skeleton_attachment_set its slot name). The drawing
// and listing built-ins read the sprite first and stop unless it is a
// skeleton sprite.
//
// draw_skeleton_instance and skeleton_attachment_create are registered with
// fewer arguments than they take; called with fewer than they take they
// read no argument beyond the count passed and do nothing but give -1.
//
// Index
//   [animation tracks]  [skins, attachments, collision drawing]
//   [bone maps]  [drawing]  [lists]  [bounds]
#include <cmath>
#include <string>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"

namespace {

// Arguments the two under-registered built-ins read.
constexpr int kAttachmentCreateArgs = 8;
// F_DrawSkeletonInstance reads positions 0 to 10, so 11 arguments have to be there; the table
// registers it with 4, which is why the body checks argc itself.
constexpr int kDrawInstanceArgs = 11;

// A missing calling instance and an instance that yields no skeleton both come back as null, so
// one test covers both. A non-null return also proves that self is not null, which is what lets
// the animation setters write self->i_imageindex without a check of their own.
CSkeletonInstance* Skeleton(CInstance* self) {
    return self ? self->GetSkeletonInstance() : nullptr;
}

// The skeleton sprite of the sprite argument; null for any other sprite.
CSkeletonSprite* SkeletonSpriteArg(RValue* args, int n) {
    // A negative argument gets no special meaning here; the index goes to the sprite table as it
    // was read.
    const CSprite* sprite = Sprite_Data(GetArgInt32(args, n));
    // The kind is tested before the skeleton part is touched. A missing sprite and a bitmap or
    // vector one end in the same null, so a caller cannot tell them apart.
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) return nullptr;
    // The pointer is borrowed: the sprite keeps the object, so callers use it within the one call
    // and do not store it.
    return sprite->m_pSkeletonSprite.get();
}

// Arguments x, y, x scale, y scale, rotation from position n on, at a frame.
SkeletonPlacement PlacementArgs(RValue* args, int n, int32_t frame) {
    // Braces evaluate their items from left to right, so the arguments are read in ascending
    // order. With n = 4, as in draw_skeleton, positions 4 to 8 are taken and 9 is left for the
    // colour; with n = 3, as in draw_skeleton_collision, 3 to 7 are taken and 8 is the colour.
    return {frame,
            GetArgFloat(args, n),
            GetArgFloat(args, n + 1),
            GetArgFloat(args, n + 2),
            GetArgFloat(args, n + 3),
            GetArgFloat(args, n + 4)};
}

// [animation tracks] ------------------------------------------------------------------

// Unknown names leave the tracks as they were and still restart the image.
GRAPHIC_BUILTIN(F_SkeletonAnimationSet) {
    // Without a skeleton the answer is 0 here, whereas skeleton_animation_set_ext gives -1;
    // scripts can see the difference, so the two must not be merged carelessly.
    result = RValue::Real(0);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    s->SetAnimation(GetArgString(args, 0));
    self->i_imageindex = 0;
    // 1 means that a skeleton was there to act on. It does not tell whether the name was known.
    result = RValue::Real(1);
}

// One function for skeleton_animation_get (no argument: track 0) and
// skeleton_animation_get_ext (the track).
GRAPHIC_BUILTIN(F_SkeletonAnimationGet) {
    // The argument is read only if argc says it was passed, because the name registered with 0
    // arguments runs this same body. Without a skeleton the answer is an empty text and no
    // argument is read.
    CSkeletonInstance* s = Skeleton(self);
    result = RValue::Text(s ? s->GetAnimation(argc >= 1 ? GetArgInt32(args, 0) : 0).c_str() : "");
}

GRAPHIC_BUILTIN(F_SkeletonAnimationMix) {
    const char* from = GetArgString(args, 0);
    const char* to = GetArgString(args, 1);
    const float duration = GetArgFloat(args, 2);
    CSkeletonInstance* s = Skeleton(self);
    // The result depends on the skeleton alone: 1 if there is one, -1 if not. In the second case
    // the mix is dropped, not remembered for a skeleton made later.
    result = RValue::Real(s ? 1 : -1);
    if (s) s->SetMix(from, to, duration);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationSetExt) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    // Name and track go into locals first, which fixes the reading order; C++ leaves open the
    // order in which the arguments of a single call are evaluated.
    const char* name = GetArgString(args, 0);
    const int32_t track = GetArgInt32(args, 1);
    s->SetAnimationExt(name, track);
    // Only track 0 is tied to the instance's image_index. Setting an animation on track 0 restarts
    // it, as skeleton_animation_set does, while setting one on track 1 leaves the running value
    // alone.
    if (track == 0) self->i_imageindex = 0;
    result = RValue::Real(1);
}

// Without a skeleton this gives 0 and the name is not read; otherwise whatever GetDuration answers
// for the name is passed on unchanged.
GRAPHIC_BUILTIN(F_SkeletonAnimationGetDuration) {
    CSkeletonInstance* s = Skeleton(self);
    result = RValue::Real(s ? s->GetDuration(GetArgString(args, 0)) : 0);
}

// Same pattern as the duration: 0 without a skeleton, else the answer of GetFrames for the name.
GRAPHIC_BUILTIN(F_SkeletonAnimationGetFrames) {
    CSkeletonInstance* s = Skeleton(self);
    result = RValue::Real(s ? s->GetFrames(GetArgString(args, 0)) : 0);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationClear) {
    // The result stays 0 whether or not a track was cleared, so a script cannot learn from it if
    // there was a skeleton.
    result = RValue::Real(0);
    if (CSkeletonInstance* s = Skeleton(self)) s->ClearTrack(GetArgInt32(args, 0));
}

GRAPHIC_BUILTIN(F_SkeletonAnimationGetFrame) {
    CSkeletonInstance* s = Skeleton(self);
    // -1 marks the missing skeleton, which keeps it apart from frame 0.
    result = RValue::Real(s ? s->GetFrame(GetArgInt32(args, 0)) : -1);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationSetFrame) {
    // 0 is the result on success too; nothing later in the body changes it.
    result = RValue::Real(0);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    const int32_t track = GetArgInt32(args, 0);
    // The frame is read as a float, so a value such as 2.5 reaches SetFrame with its fraction,
    // while the track before it is a whole number.
    s->SetFrame(track, GetArgFloat(args, 1));
}

// [skins, attachments, collision drawing] ---------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonSkinSet) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    s->SetSkin(GetArgString(args, 0));
    // 1 reports that a skeleton was there, not that it has a skin of that name.
    result = RValue::Real(1);
}

GRAPHIC_BUILTIN(F_SkeletonSkinGet) {
    CSkeletonInstance* s = Skeleton(self);
    // Without a skeleton the answer is an empty text, so the result is a string in both cases.
    result = RValue::Text(s ? s->GetSkin().c_str() : "");
}

// The second argument names an attachment, or is a sprite whose frame 0
// (placed by the sprite's origin) becomes one of that sprite's name unless
// the slot already has one so named; a sprite that does not exist empties
// the slot.
GRAPHIC_BUILTIN(F_SkeletonAttachmentSet) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    // The slot name is read ahead of the skeleton test. It is copied because more arguments are
    // read before it is used, and a null text becomes an empty one since a std::string must not be
    // built from null.
    const std::string slot = GetArgString(args, 0) ? GetArgString(args, 0) : "";
    if (!s) return;
    std::string name;
    bool none = false;
    // The kind of the value decides, not its content: the text "5" names an attachment called 5,
    // while the number 5 means the sprite with index 5.
    if (args[1].Kind() == VALUE_STRING) {
        const char* text = GetArgString(args, 1);
        // A null text becomes an empty name and leaves none false, so it reaches SetAttachment as
        // "" and not as the null that empties the slot.
        name = text ? text : "";
    } else {
        const int32_t index = GetArgInt32(args, 1);
        const CSprite* sprite = Sprite_Data(index);
        // For an index with no sprite, none becomes true and name stays empty; the call below then
        // gets null in place of a name.
        none = !sprite;
        if (sprite) {
            name = Sprite_GetName(index);
            // The sprite's name is the key. An attachment that is found is used as it stands, so
            // it keeps the picture and placement it was made with even if the sprite's origin has
            // changed since.
            if (!s->FindAttachment(slot.c_str(), name.c_str()))
                s->CreateAttachmentFromSprite(name.c_str(), sprite, 0,
                                              static_cast<float>(sprite->m_xorigin),
                                              static_cast<float>(sprite->m_yorigin), 1, 1, 0);
        }
    }
    // This runs for named, found, newly made and absent attachments alike, so the create step
    // above has to come first. The result is 1 even when the slot was emptied.
    s->SetAttachment(slot.c_str(), none ? nullptr : name.c_str(), false);
    result = RValue::Real(1);
}

GRAPHIC_BUILTIN(F_SkeletonAttachmentGet) {
    CSkeletonInstance* s = Skeleton(self);
    // The slot name is read only if there is a skeleton; otherwise the answer is an empty text.
    result = RValue::Text(s ? s->GetAttachment(GetArgString(args, 0)).c_str() : "");
}

GRAPHIC_BUILTIN(F_SkeletonAttachmentCreate) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    // The count is tested before the first argument is read, because the table lets calls with a
    // single argument through. The highest position used below is 7, hence the 8.
    if (!s || argc < kAttachmentCreateArgs) return;
    const CSprite* sprite = Sprite_Data(GetArgInt32(args, 1));
    const int32_t frame = GetArgInt32(args, 2);
    // A negative frame is refused with -1. It does not stand for the instance's current frame, as
    // it does in draw_sprite.
    if (!sprite || frame < 0) return;
    const std::string name = GetArgString(args, 0) ? GetArgString(args, 0) : "";
    // Positions 3 to 7 fill the places where skeleton_attachment_set passes the sprite's origin,
    // 1, 1 and 0. This only makes the attachment; a later skeleton_attachment_set with its name
    // puts it into a slot.
    s->CreateAttachmentFromSprite(name.c_str(), sprite, frame, GetArgFloat(args, 3),
                                  GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                  GetArgFloat(args, 7));
    result = RValue::Real(1);
}

GRAPHIC_BUILTIN(F_SkeletonCollisionDrawSet) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    // Just stores the switch on the instance's skeleton; nothing is drawn by this call.
    s->drawCollision = GetArgBool(args, 0);
    result = RValue::Real(1);
}

// [bone maps] ----------------------------------------------------------------------------
// 1 when the bone and the map exist, else 0; -1 without a skeleton.

template <bool (CSkeletonInstance::*Operation)(const char*, int32_t)>
void BoneMap(RValue& result, CInstance* self, RValue* args) {
    // -1 is written first, so it remains if the next test ends the call. Past that test the result
    // is 0 or 1.
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    // The bone name is copied so that it still holds while the map argument is read, and a null
    // text becomes an empty name.
    const std::string bone = GetArgString(args, 0) ? GetArgString(args, 0) : "";
    // The operation is a template argument, so the bone built-ins share their reading order and
    // result codes and differ only in the member they name.
    result = RValue::Real((s->*Operation)(bone.c_str(), GetArgInt32(args, 1)) ? 1 : 0);
}
// The twin for const members. A pointer to a const member function does not convert to the
// non-const pointer type, so the compiler drops the overload that does not fit and picks the
// other. Keep the two bodies alike, or the get and set forms may drift apart.
template <bool (CSkeletonInstance::*Operation)(const char*, int32_t) const>
void BoneMap(RValue& result, CInstance* self, RValue* args) {
    result = RValue::Real(-1);
    CSkeletonInstance* s = Skeleton(self);
    if (!s) return;
    const std::string bone = GetArgString(args, 0) ? GetArgString(args, 0) : "";
    result = RValue::Real((s->*Operation)(bone.c_str(), GetArgInt32(args, 1)) ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SkeletonBoneDataGet) {
    BoneMap<&CSkeletonInstance::GetBoneData>(result, self, args);
}

GRAPHIC_BUILTIN(F_SkeletonBoneDataSet) {
    BoneMap<&CSkeletonInstance::SetBoneData>(result, self, args);
}

GRAPHIC_BUILTIN(F_SkeletonBoneStateGet) {
    BoneMap<&CSkeletonInstance::GetBoneState>(result, self, args);
}

GRAPHIC_BUILTIN(F_SkeletonBoneStateSet) {
    BoneMap<&CSkeletonInstance::SetBoneState>(result, self, args);
}

// [drawing] ------------------------------------------------------------------------------
// -1 always.

// Animation and skin names, kept past the reading of later arguments.
struct Names {
    // Owned copies. The pointers given out by Animation() and Skin() point into this object, so
    // callers keep it in a local variable until the draw call has returned.
    std::string animation, skin;
    // The flags keep a missing name apart from an empty one: with hasSkin false Skin() gives null,
    // with hasSkin true and an empty skin it gives "".
    bool hasAnimation = false, hasSkin = false;
    const char* Animation() const { return hasAnimation ? animation.c_str() : nullptr; }
    const char* Skin() const { return hasSkin ? skin.c_str() : nullptr; }
};

// The two numbers are argument positions, not values. A null text leaves its flag false, so the
// drawer later gets null for that name.
Names NameArgs(RValue* args, int animation, int skin) {
    Names n;
    if (const char* a = GetArgString(args, animation)) n.animation = a, n.hasAnimation = true;
    // A negative position means that the built-in has no skin argument; draw_skeleton_collision
    // passes -1 and its Skin() stays null.
    if (skin >= 0) {
        if (const char* s = GetArgString(args, skin)) n.skin = s, n.hasSkin = true;
    }
    return n;
}

GRAPHIC_BUILTIN(F_DrawSkeleton) {
    result = RValue::Real(-1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    // A skeleton sprite can exist without being valid, so both tests are needed before Data() is
    // used. Neither failure is reported.
    if (!sprite || !sprite->IsValid()) return;
    const Names names = NameArgs(args, 1, 2);
    // Argument layout: 0 sprite, 1 animation, 2 skin, 3 frame, 4 to 8 placement, 9 colour, 10 the
    // final float of the draw call.
    const SkeletonPlacement at = PlacementArgs(args, 4, GetArgInt32(args, 3));
    const uint32_t colour = static_cast<uint32_t>(GetArgInt32(args, 9));
    // The pose comes from the sprite's data and the arguments. The instance's own skeleton is not
    // asked for, and self is handed on as it came.
    Skeleton_DrawTemporary(sprite->Data(), names.Animation(), names.Skin(), colour, self, at,
                           GetArgFloat(args, 10));
}

GRAPHIC_BUILTIN(F_DrawSkeletonTime) {
    result = RValue::Real(-1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (!sprite || !sprite->IsValid()) return;
    const Names names = NameArgs(args, 1, 2);
    // Position 3 is a time in seconds here, where draw_skeleton has a frame; the other positions
    // match.
    const float seconds = GetArgFloat(args, 3);
    // The placement needs a frame, so it is given 0; the time travels separately to
    // Skeleton_DrawAtTime.
    const SkeletonPlacement at = PlacementArgs(args, 4, 0);
    Skeleton_DrawAtTime(sprite->Data(), names.Animation(), names.Skin(),
                        static_cast<uint32_t>(GetArgInt32(args, 9)), seconds, at,
                        GetArgFloat(args, 10));
}

GRAPHIC_BUILTIN(F_DrawSkeletonInstance) {
    result = RValue::Real(-1);
    // Has to stand before the first read: the table admits calls with 4 arguments. A shorter call
    // than 11 ends silently with -1.
    if (argc < kDrawInstanceArgs) return;
    const int32_t id = GetArgInt32(args, 0);
    // Negative ids are not looked up at all. They end in the same console message as an id that
    // belongs to no instance.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        // Goes to the console only; no script error is raised, unlike in the list built-ins.
        ReleaseConsole.Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    CSkeletonInstance* skeleton = instance->GetSkeletonInstance();
    if (!skeleton) {
        ReleaseConsole.Output(
            "skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The instance may have a skeleton while its present sprite is missing or of another kind.
    // Then nothing is drawn, and no message is written either.
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) return;
    const Names names = NameArgs(args, 1, 2);
    const SkeletonPlacement at = PlacementArgs(args, 4, GetArgInt32(args, 3));
    // The guard has to be made before the draw and lasts until the function returns. It needs its
    // name: an unnamed temporary would be gone at the semicolon, before Skeleton_DrawCopy runs.
    SkeletonBusy busy(skeleton);
    Skeleton_DrawCopy(*skeleton, names.Animation(), names.Skin(),
                      static_cast<uint32_t>(GetArgInt32(args, 9)), at, GetArgFloat(args, 10));
}

GRAPHIC_BUILTIN(F_DrawSkeletonCollision) {
    result = RValue::Real(-1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (!sprite || !sprite->IsValid()) return;
    // There is no skin argument here, so the later positions sit one lower than in draw_skeleton:
    // frame 2, placement 3 to 7, colour 8.
    const Names names = NameArgs(args, 1, -1);
    const SkeletonPlacement at = PlacementArgs(args, 3, GetArgInt32(args, 2));
    Skeleton_DrawBoundsAt(sprite->Data(), names.Animation(), at,
                          static_cast<uint32_t>(GetArgInt32(args, 8)));
}

// [lists] --------------------------------------------------------------------------------

// The skeleton data of a skeleton sprite whose list exists, else null after
// the error.
const SkSkeletonData* ListTarget(RValue* args, const char* notSkeleton, CDS_List** list) {
    // The sprite is judged before the list, so a call with both wrong reports only the sprite.
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (!sprite) {
        RaiseError(notSkeleton, false);
        return nullptr;
    }
    *list = Ds.lists.Get(GetArgInt32(args, 1));
    // On success *list is not null, so callers need to test only the returned data before they use
    // the list.
    if (!*list) {
        RaiseError("Data structure with index does not exist.", false);
        return nullptr;
    }
    // Borrowed from the sprite, for use during the call. Null here ends the caller quietly, as it
    // does after a reported error.
    return sprite->Data().get();
}

void AppendText(CDS_List* list, const std::string& text) {
    const RValue v = RValue::Text(text.c_str());
    list->Add(&v);
}

GRAPHIC_BUILTIN(F_SkeletonAnimationList) {
    // -1 stays the result even when names were added; the answer is in the list.
    result = RValue::Real(-1);
    CDS_List* list = nullptr;
    const SkSkeletonData* data =
        ListTarget(args, "skeleton_animation_list: Sprite is not a Skeleton", &list);
    if (!data) return;
    // Names go in by the order of the data. The list is not emptied first, so items it already
    // held remain.
    for (const auto& a : data->animations) AppendText(list, a->name);
}

GRAPHIC_BUILTIN(F_SkeletonSkinList) {
    result = RValue::Real(-1);
    CDS_List* list = nullptr;
    const SkSkeletonData* data =
        ListTarget(args, "skeleton_skin_list: Sprite is not a Skeleton", &list);
    if (!data) return;
    // As with the animations, the list is extended, not replaced, and the order of the skins in
    // the data is kept.
    for (const auto& skin : data->skins) AppendText(list, skin->name);
}

// One new map per slot: "name", "bone" and "attachment" ("(none)" without a
// setup attachment).
GRAPHIC_BUILTIN(F_SkeletonSlotData) {
    result = RValue::Real(-1);
    CDS_List* list = nullptr;
    const SkSkeletonData* data =
        ListTarget(args, "skeleton_slot_map: Sprite is not a Skeleton", &list);
    if (!data) return;
    for (const SkSlotData& slot : data->slots) {
        // The pairs hold bare pointers into the skeleton data, which is fine because they are used
        // up in this round of the loop. slot.bone is a position in data->bones and has to be a
        // valid one.
        const DsMapPair pairs[] = {
            {"name", 0, slot.name.c_str()},
            {"bone", 0, data->bones[static_cast<size_t>(slot.bone)].name.c_str()},
            {"attachment", 0, slot.attachment.empty() ? "(none)" : slot.attachment.c_str()},
        };
        // The 3 is the number of pairs above; the two must change together.
        const RValue map = RValue::Real(CreateDsMapFromPairs(pairs, 3));
        // The list receives the map's index as a plain number, and the maps are left to the
        // script. Five slots add five maps.
        list->Add(&map);
    }
}

// [bounds] -------------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_SkeletonGetMinmax) {
    // Zeros are the answer if there is no skeleton or no extent, so the script gets four numbers
    // in either case.
    double box[4] = {0, 0, 0, 0};
    float minX, minY, maxX, maxY;
    CSkeletonInstance* s = Skeleton(self);
    // The four floats start without values and are read only after GetMinMax has returned true, so
    // it must fill them all whenever it does.
    if (s && s->GetMinMax(&minX, &minY, &maxX, &maxY)) {
        box[0] = minX, box[1] = minY, box[2] = maxX, box[3] = maxY;
    }
    SetResultRealArray(result, 4, box);
}

GRAPHIC_BUILTIN(F_SkeletonGetNumBounds) {
    CSkeletonInstance* s = Skeleton(self);
    // 0 without a skeleton, so a script loop over the count simply does not run.
    result = RValue::Real(s ? s->GetNumBounds() : 0);
}

// [point count, name, x1, y1, x2, y2 ...]; [0, ""] for no such box.
GRAPHIC_BUILTIN(F_SkeletonGetBounds) {
    CSkeletonInstance* s = Skeleton(self);
    SkeletonBoundsInfo box;
    // Without a skeleton the argument is not read and box stays as constructed, which gives the
    // count 0 and the empty name.
    const bool found = s && s->GetBounds(GetArgInt32(args, 0), &box);
    // x and y take turns in box.points, so half its size is the number of points.
    const int32_t points = found ? static_cast<int32_t>(box.points.size() / 2) : 0;
    const double count = points;
    // Starts the array with the count as element 0; the name is then set at 1 and the coordinates
    // from 2 on.
    SetResultRealArray(result, 1, &count);
    const RValue name = RValue::Text(box.name.c_str());
    SetArrayElement(&result, &name, 1);
    // The loop does not look at found. A failed GetBounds must therefore leave box.points empty,
    // or coordinates would follow a count of 0.
    for (size_t i = 0; i < box.points.size(); ++i) {
        const RValue v = RValue::Real(box.points[i]);
        // A triangle (0,0), (10,0), (10,5) has 6 values: the count is 3, they land at elements 2
        // to 7, and the array has 8 elements.
        SetArrayElement(&result, &v, static_cast<int32_t>(2 + i));
    }
}

// The number in an entry is the argument count for registration. A body that reads up to position
// n needs at least n + 1 there, as draw_skeleton has 11 for position 10, or else a check of argc
// as in the two under-registered built-ins.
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
