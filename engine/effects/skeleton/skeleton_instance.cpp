// A skeleton instance's life, posing by frame, animation tracks and the
// frames of animations.
#include "engine/effects/skeleton/skeleton_instance.h"

#include <cmath>

#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/runtime/console.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

namespace {

// The % operator keeps the sign of its left operand, so a negative remainder is moved up by m:
// frame -1 of 10 gives -1 + 10 = 9. m must be above 0; Update tests that before it calls.
int32_t WrapInt(int32_t v, int32_t m) {
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// Floor, unlike truncation, brings negative values into the period too: -3 with a period of 24
// gives -3 + 24 = 21. A period of 0 or less leaves v as it is, which avoids a division by zero.
double WrapPeriod(double v, double period) {
    return period > 0 ? v - std::floor(v / period) * period : v;
}

// trunc(rate x duration + 0.5), kept within int32.
int32_t FramesOf(const SkAnimation* animation) {
    if (!animation) return 0;
    // At a rate of 30, an animation of 1.25 seconds gives 37.5 + 0.5, so 38 frames. An animation
    // of no length has 0 frames, and callers that divide by the count must test for that.
    const double frames = std::trunc(Skeleton_FrameRate() * animation->duration + 0.5);
    return frames > 2147483647.0 ? 2147483647 : static_cast<int32_t>(frames);
}

// A null name asks for the first animation in the data. The result is null for an unknown name or
// an empty list, and SetAnimationOn ignores a null animation.
const SkAnimation* AnimationNamed(const SkSkeletonData& data, const char* name) {
    if (!name) return data.animations.empty() ? nullptr : data.animations.front().get();
    return data.FindAnimation(name);
}

}  // namespace

// [life] -----------------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite)
    : m_data(sprite && sprite->IsValid() ? sprite->Data() : nullptr) {
    Create();
}

CSkeletonInstance::CSkeletonInstance(std::shared_ptr<SkSkeletonData> data)
    : m_data(std::move(data)) {
    Create();
}

CSkeletonInstance::~CSkeletonInstance() = default;

void CSkeletonInstance::Create() {
    // Without data or bones, m_skeleton and m_state both stay null. The other methods test one of
    // them before they work on the pose.
    if (!m_data || m_data->bones.empty()) return;
    m_skeleton = std::make_unique<SkSkeleton>(m_data);
    // Kept apart from the bone because Update overwrites the root's scale with each new placement;
    // multiplying the bone's own value again would compound the scales.
    m_setupScaleX = m_data->bones.front().scaleX;
    m_setupScaleY = m_data->bones.front().scaleY;
    // The state is handed the address of m_mixes. That member is declared before m_state, so it is
    // destroyed after it; keep that order.
    m_state = std::make_unique<SkAnimationState>(&m_mixes);
    m_state->SetListener(EventListener, this);
    if (!m_data->animations.empty()) SetAnimationOn(0, m_data->animations.front().get());
    if (m_data->defaultSkin) m_skeleton->SetSkin(m_data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
    // The setup pose's polygons, so that a box can be had before the first
    // drawing poses the skeleton.
    RefreshBounds();
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance& source) : m_data(source.m_data) {
    Create();
    if (!m_skeleton || !source.m_skeleton) return;
    // SetAnimationOn puts the copy at frame 0. The Update at the end then advances it to the
    // source's last frame.
    if (const SkTrackEntry* e = source.m_state->Track(0)) SetAnimationOn(0, e->animation);
    m_skeleton->SetSkin(source.m_skeleton->Skin());
    m_skeleton->SetSlotsToSetupPose();
    // Made attachments are cloned, so each skeleton owns its own, and each atlas keeps the same
    // index as its attachment. This comes before TakeSlotAttachments, which looks among this
    // skeleton's made attachments, and after the setup pose, which would undo what that call puts
    // in the slots.
    for (size_t i = 0; i < source.m_created.size(); ++i) {
        m_created.push_back(std::make_unique<SkAttachment>(*source.m_created[i]));
        m_createdAtlases.push_back(source.m_createdAtlases[i]);
    }
    TakeSlotAttachments(source, false);
    m_mixes.CopyFrom(source.m_mixes);
    drawCollision = source.drawCollision;
    const SkSkeleton& s = *source.m_skeleton;
    const SkBone& root = s.bones.front();
    // Undoes what Update did to the placement's scale, where the root holds the magnitude and the
    // flip holds the sign. With a setup scale of 2 and an xscale of -1.5 the root holds 3 and is
    // flipped, so -3 / 2 gives -1.5 again. A setup scale of 0 is replaced by 1 to avoid dividing
    // by zero.
    auto scale = [](float rootScale, float setup, bool flip) {
        return (flip ? -rootScale : rootScale) / (setup != 0 ? setup : 1.0f);
    };
    const SkeletonPlacement at{source.m_lastFrame,
                               s.x,
                               s.y,
                               scale(root.scaleX, source.m_setupScaleX, s.flipX),
                               scale(root.scaleY, source.m_setupScaleY, s.flipY),
                               root.rotation};
    // A copy is posed for nobody: its events go nowhere.
    SkeletonOwnerScope nobody(nullptr);
    Update(at, nullptr);
    m_dirty = false;
}

void SkeletonInstance_Release(CSkeletonInstance* skeleton) {
    if (!skeleton) return;
    // An operation further up the call stack still uses the skeleton, so it is only marked here;
    // the last SkeletonBusy to end deletes it.
    if (skeleton->m_busy > 0) {
        skeleton->m_released = true;
        return;
    }
    delete skeleton;
}

SkeletonBusy::~SkeletonBusy() {
    // Operations nest: GetBoundingBox calls Update, which raises the count to 2, and only the drop
    // from 1 to 0 may delete. The skeleton may be gone after this line, so a SkeletonBusy has to
    // outlive every use of it in its scope.
    if (--m_skeleton->m_busy == 0 && m_skeleton->m_released) delete m_skeleton;
}

// [posing] ------------------------------------------------------------------

void CSkeletonInstance::Update(const SkeletonPlacement& at, CInstance* instance) {
    if (!m_skeleton) return;
    // Declared first, so that nothing here touches the skeleton after a
    // release its events asked for has deleted it.
    SkeletonBusy busy(this);
    SkBone& root = m_skeleton->bones.front();
    // The root bone takes only the size of the scale; its sign goes to flipX and flipY below.
    const float sx = std::fabs(m_setupScaleX * at.xscale);
    const float sy = std::fabs(m_setupScaleY * at.yscale);
    const bool changed = m_dirty || at.frame != m_lastFrame || at.x != m_skeleton->x ||
                         at.y != m_skeleton->y || sx != root.scaleX || sy != root.scaleY ||
                         at.angle != root.rotation;
    if (changed) {
        if (const SkTrackEntry* e = m_state->Track(0); e && e->animation) {
            const int32_t m = FramesOf(e->animation);
            if (m > 0) {
                // Both frames are wrapped first, so an image index beyond the cycle or below 0
                // still yields a step within it.
                const int32_t a = WrapInt(at.frame, m), o = WrapInt(m_lastFrame, m);
                // From the end of the cycle to its start is a step forwards.
                const int32_t w = o - a >= m - 1 ? m : 0;
                const float duration = (m_current ? m_current : e->animation)->duration;
                // With 30 frames in 1 second, going from frame 29 to 0 gives 0 - 29 + 30 = 1, a
                // step of 1/30 second forwards. Going from 10 to 5 gives -5, a step of 5/30 second
                // back.
                m_state->Update(static_cast<float>(a - o + w) / static_cast<float>(m) * duration);
            }
            m_state->Apply(*m_skeleton);
        }
        // The placement is written after Apply, so it overrides whatever the animation gave the
        // root's scale and rotation.
        m_lastFrame = at.frame;
        m_skeleton->x = at.x;
        m_skeleton->y = at.y;
        m_skeleton->flipX = m_setupScaleX * at.xscale < 0;
        m_skeleton->flipY = m_setupScaleY * at.yscale < 0;
        root.scaleX = sx;
        root.scaleY = sy;
        root.rotation = at.angle;
        // Cleared before the update event is performed, so that a change its scripts make marks
        // the skeleton again for the next posing.
        m_dirty = false;
    } else if (!instance) {
        // Same placement and no event to perform: the transforms and bounds of the last posing
        // still hold.
        return;
    }
    // Performed even when nothing changed. Its scripts may move bones, so the bounds are refreshed
    // after it; they may also release this skeleton, which busy holds back until the end.
    if (instance) PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
    RefreshBounds();
}

void CSkeletonInstance::RefreshBounds() {
    // The polygons are measured from the world transforms, so these come first. Callers make sure
    // that m_skeleton exists.
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
}

void CSkeletonInstance::DrawForInstance(CInstance* instance, const SkeletonPlacement& at,
                                        uint32_t colour, float alpha) {
    // Covers Update and Draw together: with Update's own guard alone, a release by a script would
    // delete the skeleton before it is drawn.
    SkeletonBusy busy(this);
    SkeletonOwnerScope owner(instance);
    Update(at, instance);
    Draw(colour, alpha);
    if (drawCollision) DrawCollision();
}

bool CSkeletonInstance::GetBoundingBox(tagZKRECT* box, const SkeletonPlacement& at,
                                       CInstance* owner) {
    // The count is that of the last posing, or of the setup pose from Create. On false, box is
    // left untouched.
    if (!m_skeleton || m_bounds.Count() == 0) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    // The null instance means no update event here, while animation events still reach owner
    // through the scope above.
    Update(at, nullptr);
    // Adds a half, then cuts towards zero: 10.6 becomes 11 and -10.6 becomes -10.
    box->left = static_cast<int32_t>(std::trunc(m_bounds.minX + 0.5f));
    box->top = static_cast<int32_t>(std::trunc(m_bounds.minY + 0.5f));
    box->right = static_cast<int32_t>(std::trunc(m_bounds.maxX + 0.5f));
    box->bottom = static_cast<int32_t>(std::trunc(m_bounds.maxY + 0.5f));
    return true;
}

void CSkeletonInstance::EventListener(void*, int32_t track, const SkEvent& event) {
    CInstance* owner = Skeleton_EventOwner();
    // The listener's user pointer goes unused; the owner is the one set by the SkeletonOwnerScope
    // in force. Without one, as when a skeleton is copied, the event is dropped.
    if (!owner) return;
    const DsMapPair pairs[] = {
        {"name", 0, event.data->name.c_str()},
        {"track", static_cast<double>(track), nullptr},
        {"integer", static_cast<double>(event.intValue), nullptr},
        {"float", static_cast<double>(event.floatValue), nullptr},
        {"string", 0, event.stringValue.c_str()},
    };
    const int32_t map = CreateDsMapFromPairs(pairs, static_cast<int32_t>(std::size(pairs)));
    if (Skeletons.hooks.setEventData) Skeletons.hooks.setEventData(map);
    PerformInstanceEvent(owner, owner, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT);
    {
        // The lock is taken only to destroy the map, not while the scripts run. The map lives just
        // for this event, so the handle is reset to -1 afterwards.
        DsLock lock;
        DS_DestroyMap(map);
    }
    if (Skeletons.hooks.setEventData) Skeletons.hooks.setEventData(-1);
}

// [animations] ---------------------------------------------------------------

void CSkeletonInstance::SetAnimationOn(int32_t track, const SkAnimation* animation) {
    // A null animation or a refused track changes nothing, so the pose is not marked for renewal.
    if (!animation || !m_state->SetAnimation(track, animation, true)) return;
    if (track == 0) {
        // Only track 0 is tied to the image index. Its last frame restarts at 0, so posing next at
        // frame 5 advances the new animation by 5 frames from its start.
        m_current = animation;
        m_lastFrame = 0;
    }
    m_dirty = true;
}

void CSkeletonInstance::SetAnimation(const char* name) {
    if (m_skeleton) SetAnimationOn(0, AnimationNamed(*m_data, name));
}

void CSkeletonInstance::SetAnimationExt(const char* name, int32_t track) {
    if (!m_skeleton || (!name && track != 0)) return;
    SetAnimationOn(track, AnimationNamed(*m_data, name));
}

std::string CSkeletonInstance::GetAnimation(int32_t track) const {
    const SkTrackEntry* e = m_state ? m_state->Track(track) : nullptr;
    return e && e->animation ? e->animation->name : "";
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (!m_state) return;
    m_state->ClearTrack(track);
    if (track == 0) m_current = nullptr;
    m_dirty = true;
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (!m_data || !from || !to) return;
    const SkAnimation* a = m_data->FindAnimation(from);
    const SkAnimation* b = m_data->FindAnimation(to);
    // The mix is stored by the animations' addresses, which stay put because the data holds each
    // one through its own unique_ptr.
    if (a && b) m_mixes.Set(a, b, duration);
}

float CSkeletonInstance::GetDuration(const char* name) const {
    const SkAnimation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (!a) {
        ReleaseConsole.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonInstance::GetFrames(const char* name) const {
    const SkAnimation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (!a) {
        ReleaseConsole.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return FramesOf(a);
}

int32_t CSkeletonInstance::FrameCount(int32_t track) const {
    const SkTrackEntry* e = m_state ? m_state->Track(track) : nullptr;
    return e ? FramesOf(e->animation) : 0;
}

double CSkeletonInstance::GetFrame(int32_t track) const {
    const SkTrackEntry* e = m_state ? m_state->Track(track) : nullptr;
    if (!e || !e->animation) return 0;
    const double rate = Skeleton_FrameRate();
    // The period is the unrounded rate times duration, and the result may be fractional. At a rate
    // of 30 with a 1 second animation, a track time of 2.5 seconds is 75, which wraps to 15.
    return WrapPeriod(e->trackTime * rate, rate * e->animation->duration);
}

void CSkeletonInstance::SetFrame(int32_t track, double frame) {
    SkTrackEntry* e = m_state ? m_state->Track(track) : nullptr;
    if (!e || !e->animation) return;
    const double rate = Skeleton_FrameRate();
    // The reverse of GetFrame: at a rate of 30 and 1 second, frame 40 wraps to 10 and sets 1/3
    // second. m_lastFrame stays, so the next Update still adds its own step to this time.
    e->trackTime = static_cast<float>(WrapPeriod(frame, rate * e->animation->duration) / rate);
    m_dirty = true;
}

int32_t CSkeletonInstance::FrameAtTime(float seconds) const {
    const SkTrackEntry* e = m_state ? m_state->Track(0) : nullptr;
    if (!e || !e->animation || !(e->animation->duration > 0)) return 0;
    // Half of a 30-frame animation gives 15.5, cut to 15. The result is not wrapped: one and a
    // half lengths give 45, which Update wraps itself.
    const double frame =
        seconds / e->animation->duration * FramesOf(e->animation) + 0.5;
    // Casting a NaN, an infinity or a value beyond int32 would be undefined, so those give frame
    // 0.
    return std::isfinite(frame) && std::fabs(frame) < 2147483647.0 ? static_cast<int32_t>(frame)
                                                                   : 0;
}

void CSkeletonInstance::UseAnimation(const char* name) {
    if (!m_skeleton) return;
    const SkAnimation* wanted = AnimationNamed(*m_data, name);
    if (!wanted) return;
    const SkTrackEntry* e = m_state->Track(0);
    // An animation already on track 0 goes on without a restart. A null name skips this test, so
    // the first animation starts over each time.
    if (name && e && e->animation && e->animation->name == name) return;
    SetAnimationOn(0, wanted);
}

void CSkeletonInstance::UseSkin(const char* name) {
    if (!m_skeleton) return;
    if (name) {
        const SkSkin* current = m_skeleton->Skin();
        // Returning here leaves the slots' present attachments alone when the skin is already on.
        if (current && current->name == name) return;
        SetSkin(name);
        return;
    }
    // Without a default skin the current one stays, but the slots still go back to their setup
    // pose.
    if (m_data->defaultSkin) m_skeleton->SetSkin(m_data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
    m_dirty = true;
}
