// The event phases of the game step other than input and collisions: sprite
// animation (animation end), the three step events, alarms, timelines,
// motion, the "other" phase (outside room, intersect boundary, outside view n,
// intersect view boundary n) and the asynchronous phase.
//
// Passes: each pass takes the event-pass counter's value as its stamp and
// raises the counter; instances made during the pass (a creation stamp above
// the pass's) are skipped, as are destroyed and deactivated ones, except where
// a phase says otherwise. A phase that walks a per-event object list visits,
// for each object of the list in order, the object's own instances in list
// order, so every instance is reached once. Every walk takes the next entry
// before it handles the current one. Events go through PerformInstanceEvent,
// which respects the room-change guard and the nesting limit.
#pragma once

#include <cstdint>

class CInstance;

// image_index advances by image_speed (in the layer format scaled by the
// sprite's playback speed); passing the last frame, or going below 0, wraps by
// the frame count and performs animation end (7, 7).
void UpdateInstanceAnimation(CInstance* instance);

// Step event (3, subtype): 0 step, 1 begin step, 2 end step.
void HandleStep(int32_t subtype);
// Alarms 0-11: an alarm at 0 or more counts down by one; reaching exactly 0
// performs alarm event (2, n). An alarm set to 3 fires on the third pass.
void HandleAlarm();
// Every instance of the current room running a timeline with moments runs the
// moments its position passes this step (forwards, for a stopped timeline
// from the previous position, or backwards), then advances by its speed
// unless a moment moved it; a looping timeline wraps past its last moment.
void HandleTimelines();
// Motion: a physics room steps its world (true: the collision phase is then
// skipped); otherwise every active instance gets friction and gravity, one
// step along its path (end of path (7, 8) when it ends) and its speed added
// to its position.
bool HandleInstanceMovement(bool anyPath);
// Outside room (7, 0, once per leaving), intersect boundary (7, 1), and per
// visible view n outside view (7, 40 + n) and intersect view boundary
// (7, 50 + n).
void HandleOther();
// Delivers the completed asynchronous results as "other" events 60 and up,
// holding "HttpMutex" and then the ds lock while it walks the pending list.
void HandleAsyncEvents();
// Other event (7, subtype) for every instance of the objects that have it;
// only for sub-types 60-75 other than 65, 66 and 68.
void PerformAsyncEventAll(int32_t subtype);
