// The instance actions: making, changing and destroying instances, the
// caller's sprite and its drawing settings, sounds, rooms, alarms, sleeping
// and timelines. Actions on the caller do nothing without one.
//
// Sounds take the sound engine when the data file turns it on, else the
// legacy layer (which reports a sound index that names nothing).
#include <cmath>

#include "engine/audio/audio_controls.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/legacy_sound.h"
#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/data/options.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/device.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/run/instance_commands.h"
#include "engine/run/room_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"

namespace {

// These macros expand to code that names args, so they work only inside a function with a
// parameter of that name.
#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)
#define B(n) GetArgBool(args, n)

// action_sleep waits at most this long (microseconds).
constexpr int64_t kActionSleepMaxMicros = 3000000;
// Serves as the number of leading object arguments, the size of the array and the range of the
// draw. The position follows at arguments 4 and 5, written as plain numbers, so a change here must
// move those and the count in kInstances too.
constexpr int kRandomObjects = 4;

// [instances] ------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionKillObject) {
    // The check for a missing caller is made in the direct function.
    action_kill_object_direct(self);
}

ACTION_BUILTIN(F_ActionCreateObject) {
    action_create_object_direct(self, I(0), F(1), F(2));
}

ACTION_BUILTIN(F_ActionCreateObjectMotion) {
    // Locals fix the order in which the arguments are converted, since C++ leaves the order within
    // one call open. The last can stay in the call because the others are done by then.
    const int32_t object = I(0);
    const float x = F(1);
    const float y = F(2);
    const float speed = F(3);
    action_create_object_motion_direct(self, object, x, y, speed, F(4));
}

// One of the four objects that exist, drawn at random; nothing, and nothing
// reported, when none exists.
ACTION_BUILTIN(F_ActionCreateObjectRandom) {
    int32_t objects[kRandomObjects];
    // Becomes true once one of the four objects exists; the draw below relies on it to end.
    bool any = false;
    for (int k = 0; k < kRandomObjects; ++k) {
        objects[k] = I(k);
        any = any || Object_Exists(objects[k]);
    }
    // Read before the early return, so all six arguments are converted even when nothing is
    // created.
    const float x = F(4);
    const float y = F(5);
    // Without this return the loop below would never end when no object exists.
    if (!any) return;
    // Draws again until an existing object comes up, so the empty choices do not weaken the
    // others. An object given twice has two chances: with 5, 5, 7 and a missing one, 5 is picked
    // two times in three. The number of random draws used varies from call to call.
    uint32_t pick = RandomInt(kRandomObjects);
    while (!Object_Exists(objects[pick])) pick = RandomInt(kRandomObjects);
    action_create_object_direct(self, objects[pick], x, y);
}

ACTION_BUILTIN(F_ActionChangeObject) {
    const int32_t object = I(0);
    action_change_object_direct(self, object, B(1));
}

ACTION_BUILTIN(F_ActionKillPosition) {
    const float x = F(0);
    const float y = F(1);
    // The caller is needed only as the origin of a relative position, so self is passed on without
    // the check that the sprite actions make.
    Command_PositionDestroy(Action_RelX(self, x), Action_RelY(self, y));
}

// [sprites] --------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionSpriteSet) {
    const int32_t sprite = I(0);
    const float subimage = F(1);
    const float speed = F(2);
    // The check comes after the arguments are read, so they are converted with or without a
    // caller.
    if (!self) return;
    // The sprite goes first, so the frame and speed written below have the last word over anything
    // the command sets. Neither write depends on the sprite existing.
    Command_InstanceSetSprite(self, sprite);
    // A negative subimage, such as -1, keeps the frame as the sprite command left it.
    if (subimage >= 0.0f) self->i_imageindex = subimage;
    self->i_imagespeed = speed;
}

// Mirror 1 or 3 turns x over, 2 or 3 y.
ACTION_BUILTIN(F_ActionSpriteTransform) {
    const float xscale = F(0);
    const float yscale = F(1);
    const float angle = F(2);
    const int32_t mirror = I(3);
    if (!self) return;
    self->SetImageXScale(xscale);
    self->SetImageYScale(yscale);
    self->SetImageAngle(angle);
    // Mirroring negates the argument, not the scale in force, so repeating the action does not
    // flip the image back. With xscale 2 and mirror 3 the x scale is set to 2 and then to -2; with
    // xscale -1 and mirror 1 it ends at 1.
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-xscale);
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-yscale);
}

ACTION_BUILTIN(F_ActionSpriteColour) {
    const int32_t colour = I(0);
    const float alpha = F(1);
    if (!self) return;
    // The bits are kept as they are, so a colour of -1 is stored as 0xFFFFFFFF. The alpha is not
    // limited to 0-1 either.
    self->i_imageblend = static_cast<uint32_t>(colour);
    self->i_imagealpha = alpha;
}

// [sounds] ---------------------------------------------------------------------------

// The legacy sound of an index, or null after the report.
CSound* SoundToUse(int32_t index, const char* missing) {
    CSound* s = SoundAssets_Data(index);
    // The false makes the error non-fatal, so control comes back here and the callers must test
    // for null.
    if (!s) RaiseError(missing, false);
    return s;
}

ACTION_BUILTIN(F_ActionSound) {
    const int32_t sound = I(0);
    action_sound_direct(sound, B(1));
}

ACTION_BUILTIN(F_ActionEndSound) {
    action_end_sound_direct(I(0));
}

ACTION_BUILTIN(F_ActionIfSound) {
    const int32_t sound = I(0);
    if (Options_AudioEngine()) {
        Action_Answer(result, Audio_IsPlaying(sound));
        return;
    }
    // Looks the sound up directly instead of through SoundToUse: asking about a missing sound
    // answers no and reports nothing, while playing or stopping one is reported.
    CSound* s = SoundAssets_Data(sound);
    Action_Answer(result, s && SND_IsPlaying(s->m_fileName.c_str(), s->GetSoundId()));
}

// [rooms] ----------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionAnotherRoom) {
    Command_RoomGoto(I(0));
}
ACTION_BUILTIN(F_ActionCurrentRoom) {
    Command_RoomRestart();
}
ACTION_BUILTIN(F_ActionPreviousRoom) {
    Command_RoomGotoPrevious();
}
ACTION_BUILTIN(F_ActionNextRoom) {
    action_next_room_direct();
}
ACTION_BUILTIN(F_ActionIfPreviousRoom) {
    // Compares room indexes only; a room that is not the first one answers yes.
    Action_Answer(result, RunState.room != Room_First());
}
ACTION_BUILTIN(F_ActionIfNextRoom) {
    Action_Answer(result, RunState.room != Room_Last());
}

// [alarms and sleeping] --------------------------------------------------------------

// Relative adds to an alarm that runs; one that is off (-1) is set as given.
// An alarm number outside 0-11 changes nothing.
ACTION_BUILTIN(F_ActionSetAlarm) {
    const int32_t steps = I(0);
    action_set_alarm_direct(self, steps, I(1));
}

// The frame loop stands still meanwhile; with redraw the room is drawn and
// shown first.
ACTION_BUILTIN(F_ActionSleep) {
    // Read as a real so that fractions of a millisecond count: 0.4 becomes 400 microseconds.
    const double milliseconds = GetArgReal(args, 0);
    const bool redraw = B(1);
    // This comes before the duration is looked at, so a sleep of 0 still redraws. End_Frame shows
    // the picture before the wait, and Start_Frame opens a new frame for whatever is drawn
    // afterwards.
    if (redraw) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    const double micros = std::rint(milliseconds * 1000.0);
    // Written as a negated test so that NaN returns here too; micros <= 0.0 would let it through.
    if (!(micros > 0.0)) return;
    // The limit is compared as a double before the cast, because casting a double too large for
    // int64_t is undefined. A request for 5000 ms gives 5000000 and is cut to 3000000.
    Timing_Sleep(micros >= static_cast<double>(kActionSleepMaxMicros)
                     ? kActionSleepMaxMicros
                     : static_cast<int64_t>(micros));
}

// [timelines] ------------------------------------------------------------------------

// The index is not checked.
ACTION_BUILTIN(F_ActionSetTimeline) {
    const int32_t timeline = I(0);
    const float position = F(1);
    if (!self) return;
    self->i_timelineindex = timeline;
    // The position is taken as given even when the relative flag is set. Speed and looping keep
    // their earlier values.
    self->i_timelineposition = position;
    self->i_timelinerunning = true;
}

ACTION_BUILTIN(F_ActionSetTimelinePosition) {
    const float position = F(0);
    // Moves the position only; whether the timeline runs is left alone.
    if (self) self->i_timelineposition = Action_Rel(position, self->i_timelineposition);
}

ACTION_BUILTIN(F_ActionSetTimelineSpeed) {
    const float speed = F(0);
    if (self) self->i_timelinespeed = Action_Rel(speed, self->i_timelinespeed);
}

// Start mode 0 runs the timeline; loop mode 1 loops it.
ACTION_BUILTIN(F_ActionTimelineSet) {
    const int32_t timeline = I(0);
    const float position = F(1);
    const int32_t start = I(2);
    const int32_t loop = I(3);
    if (!self) return;
    self->i_timelineindex = timeline;
    self->i_timelineposition = position;
    // Any other start mode stops the timeline, even one that was running, and any loop mode but 1
    // turns looping off.
    self->i_timelinerunning = start == 0;
    self->i_timelineloop = loop == 1;
}

ACTION_BUILTIN(F_ActionTimelineStart) {
    // The position is untouched, so this resumes a paused timeline where it stood and runs a
    // stopped one from 0.
    if (self) self->i_timelinerunning = true;
}
ACTION_BUILTIN(F_ActionTimelinePause) {
    if (self) self->i_timelinerunning = false;
}
ACTION_BUILTIN(F_ActionTimelineStop) {
    if (!self) return;
    // The rewind is what sets stopping apart from pausing.
    self->i_timelineposition = 0.0f;
    self->i_timelinerunning = false;
}

// The number in each row is the handler's argument count. Handlers read args by index without
// checking a count, so it must cover the highest index they use: the random creation reads up to 5
// and has 6. Both spellings of colour share one handler.
constexpr ActionName kInstances[] = {
    {"action_kill_object", F_ActionKillObject, 0, false},
    {"action_create_object", F_ActionCreateObject, 3, false},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5, false},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6, false},
    {"action_change_object", F_ActionChangeObject, 2, false},
    {"action_kill_position", F_ActionKillPosition, 2, false},
    {"action_sprite_set", F_ActionSpriteSet, 3, false},
    {"action_sprite_transform", F_ActionSpriteTransform, 4, true},
    {"action_sprite_color", F_ActionSpriteColour, 2, true},
    {"action_sprite_colour", F_ActionSpriteColour, 2, true},
    {"action_sound", F_ActionSound, 2, false},
    {"action_end_sound", F_ActionEndSound, 1, false},
    {"action_if_sound", F_ActionIfSound, 1, false},
    {"action_another_room", F_ActionAnotherRoom, 1, false},
    {"action_current_room", F_ActionCurrentRoom, 0, false},
    {"action_previous_room", F_ActionPreviousRoom, 0, false},
    {"action_next_room", F_ActionNextRoom, 0, false},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0, false},
    {"action_if_next_room", F_ActionIfNextRoom, 0, false},
    {"action_set_alarm", F_ActionSetAlarm, 2, false},
    {"action_sleep", F_ActionSleep, 2, false},
    {"action_set_timeline", F_ActionSetTimeline, 2, false},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1, false},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1, false},
    {"action_timeline_set", F_ActionTimelineSet, 4, false},
    {"action_timeline_start", F_ActionTimelineStart, 0, false},
    {"action_timeline_pause", F_ActionTimelinePause, 0, false},
    {"action_timeline_stop", F_ActionTimelineStop, 0, false},
};

}  // namespace

// The sprite as instance_sprite sets it (a missing one is reported and
// changes nothing); a scale above 0 becomes both image scales.
ACTION_BUILTIN(F_ActionSetSprite) {
    const int32_t sprite = I(0);
    const float scale = F(1);
    if (!self) return;
    // Asked separately because the command's outcome is not returned here; it keeps the scales
    // unchanged when the sprite is missing.
    const bool exists = Sprite_Exists(sprite);
    Command_InstanceSetSprite(self, sprite);
    if (exists && scale > 0.0f) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

ActionNames Action_InstanceNames() {
    // The table has static storage, so a result that refers to it stays valid.
    return kInstances;
}

// Both action_create_object and the random form end here, so a change to the placing affects both.
void action_create_object_direct(CInstance* self, int32_t object, float x, float y) {
    Command_InstanceCreate(object, Action_RelX(self, x), Action_RelY(self, y));
}

// Only the position is relative, not the motion.
void action_create_object_motion_direct(CInstance* self, int32_t object, float x, float y,
                                        float speed, float direction) {
    Command_InstanceCreateMoving(object, Action_RelX(self, x), Action_RelY(self, y), speed,
                                 direction);
}

void action_kill_object_direct(CInstance* self) {
    if (self) Command_InstanceDestroy(self);
}

void action_change_object_direct(CInstance* self, int32_t object, bool perform) {
    if (self) Command_InstanceChange(self, object, perform);
}

// The sound's stored volume is not applied.
void action_sound_direct(int32_t sound, bool loop) {
    if (Options_AudioEngine()) {
        // The index is passed on without a lookup; only the legacy path below goes through
        // SoundToUse.
        Audio_PlaySimpleSound(sound, 1.0f, loop);
        return;
    }
    if (CSound* s = SoundToUse(sound, "Trying to play non-existing sound."))
        SND_Play(s->m_fileName.c_str(), s->GetSoundId(), loop);
}

void action_end_sound_direct(int32_t sound) {
    if (Options_AudioEngine()) {
        Audio_StopSound(sound);
        return;
    }
    if (CSound* s = SoundToUse(sound, "Trying to stop non-existing sound."))
        SND_Stop(s->m_fileName.c_str(), s->GetSoundId());
}

void action_next_room_direct() {
    Command_RoomGotoNext();
}

void action_set_alarm_direct(CInstance* self, int32_t steps, int32_t alarm) {
    if (!self) return;
    // Read before the write because the sum needs the old count. With the flag set, 5 steps on an
    // alarm at 10 give 15, and on one at 0 give 5. An alarm at -1 also gets 5; adding to it would
    // give 4.
    const int32_t current = self->GetAlarm(alarm);
    self->SetAlarm(alarm, Action_Relative() && current >= 0 ? steps + current : steps);
}
