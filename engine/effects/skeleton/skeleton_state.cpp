// Timelines applied to a skeleton, the mix table and the animation state's
// tracks.
#include "engine/effects/skeleton/skeleton_state.h"

#include <algorithm>
#include <cmath>

namespace {

// A period that is zero, negative or NaN leaves t as it is. fmod keeps the sign of t, so a
// negative rest is moved up by one period: -0.5 with a period of 2 gives 1.5.
float Wrap(float t, float period) {
    if (!(period > 0)) return t;
    const float w = std::fmod(t, period);
    return w < 0 ? w + period : w;
}

// Shortest turn from a to b, in (-180, 180].
float Turn(float a, float b) {
    // From 10 to 350 the difference of 340 becomes -20, the short way round. Exactly -180 becomes
    // 180, so a half turn has one direction.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// Value v (of width values per key) of the timeline at time t, eased
// between the keys around it; t is at or after the first key.
float ValueAt(const SkTimeline& t, int32_t key, float time, int32_t v) {
    const int32_t width = t.Width();
    // The values lie flat, key after key: with a width of 2, value 1 of key 2 is at index 5.
    const float here = t.values[static_cast<size_t>(key * width + v)];
    // The last key has nothing to ease towards, so its value holds from there on.
    if (static_cast<size_t>(key) + 1 >= t.times.size()) return here;
    const float span = t.times[static_cast<size_t>(key) + 1] - t.times[static_cast<size_t>(key)];
    // Two keys at the same time give a span of 0; the fraction is then 0 instead of a division by
    // zero.
    const float f = span > 0 ? (time - t.times[static_cast<size_t>(key)]) / span : 0;
    const float next = t.values[static_cast<size_t>((key + 1) * width + v)];
    // The curve stored at a key shapes the stretch from that key to the next. With values 10 at 1
    // s and 30 at 2 s, time 1.5 gives 20 if the curve returns 0.5.
    return here + (next - here) * t.curves[static_cast<size_t>(key)].Apply(f);
}

// Full weight returns the target itself, so nothing of the earlier value is left, not even by
// rounding.
float Mix(float from, float to, float alpha) {
    return alpha >= 1 ? to : from + (to - from) * alpha;
}

void ApplyTimeline(const SkTimeline& t, SkSkeleton& s, float time, float alpha) {
    const int32_t key = t.KeyAt(time);
    if (key < 0) return;  // before the first key the timeline has no say
    switch (t.kind) {
    case SkTimelineKind::Rotate: {
        SkBone& bone = s.bones[static_cast<size_t>(t.target)];
        const float target =
            s.Data().bones[static_cast<size_t>(t.target)].rotation + ValueAt(t, key, time, 0);
        // Blends along the shortest turn: a bone at 170 with a target of -170 and weight 0.5 goes
        // to 180, where plain mixing would swing it through 0.
        bone.rotation = alpha >= 1 ? target : bone.rotation + Turn(bone.rotation, target) * alpha;
        break;
    }
    case SkTimelineKind::Translate:
    case SkTimelineKind::Scale:
    case SkTimelineKind::Shear: {
        SkBone& bone = s.bones[static_cast<size_t>(t.target)];
        const SkBoneData& setup = s.Data().bones[static_cast<size_t>(t.target)];
        const float vx = ValueAt(t, key, time, 0), vy = ValueAt(t, key, time, 1);
        if (t.kind == SkTimelineKind::Translate) {
            // The key's value is an offset from the setup pose, not from the current one: setup
            // 10, value 4, the bone at 20 and weight 0.5 give 17.
            bone.x = Mix(bone.x, setup.x + vx, alpha);
            bone.y = Mix(bone.y, setup.y + vy, alpha);
        } else if (t.kind == SkTimelineKind::Scale) {
            // Scale values are factors of the setup scale, so 1 means unchanged: setup 2 with
            // value 1.5 aims at 3.
            bone.scaleX = Mix(bone.scaleX, setup.scaleX * vx, alpha);
            bone.scaleY = Mix(bone.scaleY, setup.scaleY * vy, alpha);
        } else {
            bone.shearX = Mix(bone.shearX, setup.shearX + vx, alpha);
            bone.shearY = Mix(bone.shearY, setup.shearY + vy, alpha);
        }
        break;
    }
    case SkTimelineKind::Colour: {
        // Colour values replace the slot's colour outright; the setup colour takes no part.
        SkColour& c = s.slots[static_cast<size_t>(t.target)].colour;
        c.r = Mix(c.r, ValueAt(t, key, time, 0), alpha);
        c.g = Mix(c.g, ValueAt(t, key, time, 1), alpha);
        c.b = Mix(c.b, ValueAt(t, key, time, 2), alpha);
        c.a = Mix(c.a, ValueAt(t, key, time, 3), alpha);
        break;
    }
    // Attachments and the draw order cannot be blended: the heavier of two
    // animations decides them.
    case SkTimelineKind::Attachment:
        // A weight of exactly 0.5 counts, so in a cross-fade the new animation takes over halfway.
        // A key without a name empties the slot.
        if (alpha >= 0.5f) {
            s.slots[static_cast<size_t>(t.target)].attachment =
                t.hasName[static_cast<size_t>(key)]
                    ? s.GetAttachment(t.target, t.names[static_cast<size_t>(key)])
                    : nullptr;
        }
        break;
    case SkTimelineKind::DrawOrder:
        if (alpha >= 0.5f) {
            const std::vector<int32_t>& order = t.orders[static_cast<size_t>(key)];
            // An empty order stands for the setup order, in which slot i is drawn at place i.
            if (order.empty()) {
                for (size_t i = 0; i < s.drawOrder.size(); ++i)
                    s.drawOrder[i] = static_cast<int32_t>(i);
            } else {
                s.drawOrder = order;
            }
        }
        break;
    // Events do not change the pose; SkAnimation_Events collects them separately.
    case SkTimelineKind::Event:
        break;
    }
}

// Events with from < time <= to (from < 0: time 0 included).
void EventsBetween(const SkTimeline& t, float from, float to, std::vector<const SkEvent*>* out) {
    for (const SkEvent& e : t.events) {
        // The start is left out and the end included, so successive steps report an event on their
        // shared boundary once: 0.5 belongs to the step from 0 to 0.5, not to the next.
        if ((e.time > from || (from < 0 && e.time >= 0)) && e.time <= to) out->push_back(&e);
    }
}

}  // namespace

void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop,
                       float alpha) {
    // With a duration of 2, time 2.5 becomes 0.5 when looping and 2 when not. A looping animation
    // at exactly 2 is back at 0.
    const float t = loop ? Wrap(time, animation.duration)
                         : std::min(std::max(time, 0.0f), animation.duration);
    for (const SkTimeline& timeline : animation.timelines) ApplyTimeline(timeline, skeleton, t, alpha);
}

void SkAnimation_Events(const SkAnimation& animation, float last, float now, bool loop,
                        bool started, std::vector<const SkEvent*>* out) {
    if (started && now <= last) return;
    const float d = animation.duration;
    for (const SkTimeline& t : animation.timelines) {
        if (t.kind != SkTimelineKind::Event) continue;
        if (!loop || !(d > 0)) {
            // Clamped to the duration, so once last has reached the end the range is empty and the
            // final events are not reported again.
            EventsBetween(t, started ? last : -1, std::min(now, d), out);
            continue;
        }
        // Lap numbers turn track time into time within a lap. With a duration of 2, going from 1.5
        // to 2.5 moves from lap 0 to lap 1 and reports the events after 1.5 up to 2, then those
        // from 0 to 0.5.
        const float lapLast = std::floor(last / d), lapNow = std::floor(now / d);
        const float from = started ? last - lapLast * d : -1;
        if (started && lapLast == lapNow) {
            EventsBetween(t, from, now - lapNow * d, out);
            continue;
        }
        // A wrap: the rest of the old lap, then the new lap's start. A step
        // of several laps reports one.
        if (started) EventsBetween(t, from, d, out);
        EventsBetween(t, -1, now - lapNow * d, out);
    }
}

void SkMixTable::Set(const SkAnimation* from, const SkAnimation* to, float duration) {
    // Pairs are matched by address and direction, so a mix time from A to B says nothing about B
    // to A. Updating in place keeps one entry per pair.
    for (Entry& e : m_entries) {
        if (e.from == from && e.to == to) {
            e.duration = duration;
            return;
        }
    }
    m_entries.push_back({from, to, duration});
}

float SkMixTable::Get(const SkAnimation* from, const SkAnimation* to) const {
    for (const Entry& e : m_entries)
        if (e.from == from && e.to == to) return e.duration;
    // An unknown pair gives 0, which SetAnimation takes as a switch without a cross-fade.
    return 0;
}

SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, const SkAnimation* animation,
                                             bool loop) {
    if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
    // Tracks skipped over get null entries, which is why the loops over the tracks test for null.
    if (track >= TrackCount()) m_tracks.resize(static_cast<size_t>(track) + 1);
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<SkTrackEntry>& slot = m_tracks[static_cast<size_t>(track)];
    if (slot && m_mixes) {
        entry->mixDuration = m_mixes->Get(slot->animation, animation);
        if (entry->mixDuration > 0) {
            // Only the animation being left fades; what it was fading from
            // has done its part.
            slot->mixingFrom.reset();
            // The old entry moves in whole, keeping its track time, so it plays on from where it
            // was. Without a mix time it is destroyed when the slot is overwritten below.
            entry->mixingFrom = std::move(slot);
        }
    }
    slot = std::move(entry);
    // The state keeps ownership: the pointer dies when the track is cleared, or when the entry is
    // replaced and has no fade left to play.
    return slot.get();
}

void SkAnimationState::ClearTrack(int32_t track) {
    // Empties the slot, along with any animation fading out in it, but TrackCount() does not
    // shrink.
    if (track >= 0 && track < TrackCount()) m_tracks[static_cast<size_t>(track)].reset();
}

SkTrackEntry* SkAnimationState::Track(int32_t track) const {
    return track >= 0 && track < TrackCount() ? m_tracks[static_cast<size_t>(track)].get()
                                              : nullptr;
}

void SkAnimationState::Update(float delta) {
    for (auto& entry : m_tracks) {
        if (!entry) continue;
        entry->trackTime += delta;
        if (!entry->mixingFrom) continue;
        entry->mixingFrom->trackTime += delta;
        // Stepping back cannot take the fade below its start, which keeps the weight in Apply from
        // going negative.
        entry->mixTime = std::max(entry->mixTime + delta, 0.0f);
        // The old animation is freed for good here; stepping back afterwards does not bring the
        // fade back.
        if (entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
    }
}

void SkAnimationState::Apply(SkSkeleton& skeleton) {
    struct Fired {
        int32_t track;
        const SkEvent* event;
    };
    std::vector<Fired> fired;
    std::vector<const SkEvent*> passed;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        SkTrackEntry* e = m_tracks[i].get();
        if (!e) continue;
        float alpha = 1;
        if (const SkTrackEntry* from = e->mixingFrom.get()) {
            // The old animation is laid down at full weight and the new one blended over it: 0.1 s
            // into a 0.4 s fade the new one has weight 0.25. Events of the old one are not
            // collected.
            SkAnimation_Apply(*from->animation, skeleton, from->trackTime, from->loop, 1);
            alpha = e->mixDuration > 0 ? std::min(e->mixTime / e->mixDuration, 1.0f) : 1.0f;
        }
        SkAnimation_Apply(*e->animation, skeleton, e->trackTime, e->loop, alpha);
        passed.clear();
        SkAnimation_Events(*e->animation, e->eventTime, e->trackTime, e->loop, e->eventsStarted,
                           &passed);
        // Also moved when the track went backwards, so events passed a second time are reported
        // again: after 1.0, back to 0.5 and on to 1.2, one at 0.8 fires twice.
        e->eventTime = e->trackTime;
        e->eventsStarted = true;
        for (const SkEvent* event : passed) fired.push_back({static_cast<int32_t>(i), event});
    }
    // The events belong to the shared data, so they outlive any change the
    // listener makes to the tracks.
    if (!m_listener) return;
    for (const Fired& f : fired) m_listener(m_user, f.track, *f.event);
}
