// Animation playback: animations applied to a skeleton at a time, the mix
// times between animations, and the animation state's numbered tracks.
//
// Each track plays one animation, looping or not; track 0 is applied first
// and later tracks over it. Setting an animation on a track that plays
// another starts a cross-fade when the mix table gives the pair a mix time:
// the old one goes on playing underneath while the new one's weight grows
// from 0 to 1 over that time.
//
// Timeline values are relative to the setup pose (rotation and translation
// added, scale multiplied), so an animation applied at weight 1 gives the
// same pose whatever the bones held before. Bones and slots no timeline
// keys keep what they hold.
//
// Events are reported after the whole state is applied, never while a
// timeline is being walked, so a listener may change the tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_pose.h"

// The pose of the animation at time (wrapped into the duration when
// looping, else held at its end) given weight alpha over what the skeleton
// holds.
void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop,
                       float alpha);
// The events whose time the animation passes moving from track time last to
// track time now (never when it moves backwards); started false: nothing
// was passed yet, so events at time 0 count.
void SkAnimation_Events(const SkAnimation& animation, float last, float now, bool loop,
                        bool started, std::vector<const SkEvent*>* out);

class SkMixTable {
public:
    void Set(const SkAnimation* from, const SkAnimation* to, float duration);
    float Get(const SkAnimation* from, const SkAnimation* to) const;
    void CopyFrom(const SkMixTable& other) { m_entries = other.m_entries; }

private:
    struct Entry {
        const SkAnimation* from;
        const SkAnimation* to;
        float duration;
    };
    std::vector<Entry> m_entries;
};

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    bool loop = true;
    float trackTime = 0;     // seconds played, negative after stepping back
    float eventTime = 0;     // the track time events were last reported at
    bool eventsStarted = false;
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<SkTrackEntry> mixingFrom;  // the animation faded out
};

class SkAnimationState {
public:
    // The most tracks a state keeps; higher tracks are refused, so a script
    // number cannot make it allocate without bound.
    static constexpr int32_t kMaxTracks = 1024;

    using Listener = void (*)(void* user, int32_t track, const SkEvent& event);

    explicit SkAnimationState(const SkMixTable* mixes) : m_mixes(mixes) {}

    void SetListener(Listener listener, void* user) {
        m_listener = listener;
        m_user = user;
    }
    // Plays the animation on the track from its start; null for a track out
    // of range.
    SkTrackEntry* SetAnimation(int32_t track, const SkAnimation* animation, bool loop);
    void ClearTrack(int32_t track);
    SkTrackEntry* Track(int32_t track) const;
    int32_t TrackCount() const { return static_cast<int32_t>(m_tracks.size()); }

    // Advances every track (negative: back) and its cross-fade.
    void Update(float delta);
    // Applies the tracks in order, then reports the events passed since the
    // last application to the listener.
    void Apply(SkSkeleton& skeleton);

private:
    const SkMixTable* m_mixes;
    std::vector<std::unique_ptr<SkTrackEntry>> m_tracks;
    Listener m_listener = nullptr;
    void* m_user = nullptr;
};
