/*
 * Turns the polled state of keys, mouse buttons, pointer and wheel into events on instances. Both
 * phases read the input state and pass event numbers to a shared walk over the objects listed for
 * an event, which skips instances that are destroyed, deactivated or newer than the stamp taken
 * for that walk. Local mouse events add a hit test at the pointer, while global ones go to every
 * instance the walk yields. Handlers run in the middle of these walks and can change both
 * instances and lists, so the order of the blocks is visible to game code.
 */
#include "engine/run/input_events.h"

#include "engine/graphics/display_state.h"
#include "engine/room/window_mapping.h"
#include "engine/run/gestures.h"
#include "engine/run/input_state.h"
#include "engine/run/profiler.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"

namespace {

// Scanning starts above subtypes 0 and 1, which the key events use for no key and any key.
constexpr int32_t kFirstKey = 8;
constexpr int32_t kAnyKey = 1, kNoKey = 0;
// One bit each, so that EnterAndLeave can pack the current side and the change into one small
// number.
constexpr int32_t kInside = 1, kOutside = 2;

// Calls f(instance) for each instance of the objects listed for (type,
// subtype) that is live and not newer than the stamp; successors are taken
// before each call.
template <typename F>
void ForEachListed(int32_t type, int32_t subtype, int64_t stamp, F&& f) {
    // The count is read again after each object: events may change the lists.
    for (int32_t k = 0; k < Object_EventListCount(type, subtype); ++k) {
        const CObject* object = Object_Data(Object_EventListItems(type, subtype)[k]);
        if (!object) continue;
        for (ObjectInstanceNode* node = object->m_Instances.head; node;) {
            ObjectInstanceNode* next = node->next;
            CInstance* instance = node->instance;
            if (!instance->i_marked && !instance->i_deactivated &&
                instance->i_createcounter <= stamp)
                f(instance);
            node = next;
        }
    }
}

void DispatchUnderMouse(int32_t subtype, float mx, float my) {
    const int64_t stamp = Instances.eventPassCounter++;
    ForEachListed(EVENT_MOUSE, subtype, stamp, [&](CInstance* instance) {
        // Tested just before each instance's own event, so an instance that an earlier handler
        // moved is judged at its new place.
        if (instance->CollisionPoint(true, mx, my))
            PerformInstanceEvent(instance, instance, EVENT_MOUSE, subtype);
    });
}

// A press counts as held even if the button is no longer down, so a very short click still gets
// its held event.
bool ButtonActive(int32_t b) {
    return IO_MouseButtonDown(b, 0) || IO_MouseButtonPressed(b, 0);
}

void HeldBlock(float mx, float my) {
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!ButtonActive(b)) continue;
        any = true;
        // Button numbers start at 1 and the subtypes follow in the same order: button 2 gives
        // local 1 and global 51.
        DispatchUnderMouse(EV_LEFT_BUTTON + b - 1, mx, my);
        Input_DispatchAll(EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON + b - 1);
    }
    // Sent once, after all three buttons were found idle, and only to instances under the pointer.
    // A release alone does not prevent it.
    if (!any) DispatchUnderMouse(EV_NO_BUTTON, mx, my);
}

// Pressed or released: per button the local event, the global any-button
// event and the global event of that button.
void EdgeBlock(bool (*happened)(int32_t, int32_t), int32_t local, int32_t globalAny,
               int32_t global, float mx, float my) {
    for (int32_t b = 1; b <= 3; ++b) {
        if (!happened(b, 0)) continue;
        DispatchUnderMouse(local + b - 1, mx, my);
        // Sent once per button, so two buttons pressed in the same step raise it twice. For a
        // press of button 2 the order is 5, 12, 54.
        Input_DispatchAll(EVENT_MOUSE, globalAny);
        Input_DispatchAll(EVENT_MOUSE, global + b - 1);
    }
}

void PressedBlock(float mx, float my) {
    EdgeBlock(IO_MouseButtonPressed, EV_LEFT_PRESS, EV_GLOBAL_PRESS, EV_GLOBAL_LEFT_PRESS, mx, my);
}

void ReleasedBlock(float mx, float my) {
    EdgeBlock(IO_MouseButtonReleased, EV_LEFT_RELEASE, EV_GLOBAL_RELEASE, EV_GLOBAL_LEFT_RELEASE,
              mx, my);
}

// Reads the list pointer only once, which holds because no event runs while EnterAndLeave updates
// the mouse-over state.
bool ListedFor(int32_t subtype, int32_t objectIndex) {
    const int32_t* items = Object_EventListItems(EVENT_MOUSE, subtype);
    for (int32_t k = 0; k < Object_EventListCount(EVENT_MOUSE, subtype); ++k)
        if (items[k] == objectIndex) return true;
    return false;
}

// Works in three passes: first the mouse-over state of all listed instances is updated, then the
// enter events run, then the leave events. No handler runs during the first pass, so all instances
// are compared with the same pointer position before any of them reacts.
void EnterAndLeave(float mx, float my) {
    const int64_t s = Instances.eventPassCounter++;
    // An object listed for both events is updated once, in the enter walk.
    for (int32_t subtype : {EV_MOUSE_ENTER, EV_MOUSE_LEAVE}) {
        ForEachListed(EVENT_MOUSE, subtype, s, [&](CInstance* instance) {
            // A second update would compare the new side with itself and wipe out the change just
            // recorded.
            if (subtype == EV_MOUSE_LEAVE && ListedFor(EV_MOUSE_ENTER, instance->i_objindex))
                return;
            const int32_t now = instance->CollisionPoint(true, mx, my) ? kInside : kOutside;
            // The low two bits hold the current side and the next two hold which side bits
            // changed. From outside (2) to inside (1) gives 13; staying inside then gives 1;
            // moving out again gives 14.
            instance->i_mouseover = (((instance->i_mouseover & 3) ^ now) << 2) | now;
        });
    }
    const int64_t enterStamp = Instances.eventPassCounter++;
    ForEachListed(EVENT_MOUSE, EV_MOUSE_ENTER, enterStamp, [](CInstance* instance) {
        // Bits 0 and 2 together mean inside now and not before: 13 passes, 1 does not.
        if ((instance->i_mouseover & 5) == 5)
            PerformInstanceEvent(instance, instance, EVENT_MOUSE, EV_MOUSE_ENTER);
    });
    const int64_t leaveStamp = Instances.eventPassCounter++;
    ForEachListed(EVENT_MOUSE, EV_MOUSE_LEAVE, leaveStamp, [](CInstance* instance) {
        // Bits 1 and 3 together mean outside now and not before, as in 14.
        if ((instance->i_mouseover & 0xA) == 0xA)
            PerformInstanceEvent(instance, instance, EVENT_MOUSE, EV_MOUSE_LEAVE);
    });
}

}  // namespace

void Input_DispatchAll(int32_t type, int32_t subtype) {
    // Each call takes its own stamp, so the cut-off moves forward from one event to the next
    // within a step.
    const int64_t stamp = Instances.eventPassCounter++;
    ForEachListed(type, subtype, stamp, [type, subtype](CInstance* instance) {
        PerformInstanceEvent(instance, instance, type, subtype);
    });
}

void HandleKeyboard() {
    bool keyboardAny = false, pressAny = false, releaseAny = false;
    for (int32_t key = kFirstKey; key < IO_KEYS; ++key) {
        if (IO_KeyCheck(key) || IO_KeyPressed(key)) {
            Input_DispatchAll(EVENT_KEYBOARD, key);
            keyboardAny = true;
            // Read again because the keyboard event has just run; if its handler changed the key
            // state, the new state decides.
            if (IO_KeyPressed(key)) {
                Input_DispatchAll(EVENT_KEYPRESS, key);
                pressAny = true;
            }
        }
        if (IO_KeyReleased(key)) {
            Input_DispatchAll(EVENT_KEYRELEASE, key);
            releaseAny = true;
        }
    }
    // These follow the whole scan and use what it noted, not the key state at this point. If key
    // 65 is newly pressed and nothing else happens, the step ends with any-key for keyboard and
    // press and no-key for release.
    Input_DispatchAll(EVENT_KEYBOARD, keyboardAny ? kAnyKey : kNoKey);
    Input_DispatchAll(EVENT_KEYPRESS, pressAny ? kAnyKey : kNoKey);
    Input_DispatchAll(EVENT_KEYRELEASE, releaseAny ? kAnyKey : kNoKey);
}

void HandleMouse() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_MOUSE);
    // Gesture handlers run before the pointer is read, so the position below reflects whatever
    // they changed. It then stays fixed for all the blocks that follow.
    Gesture_Update();
    const float mx = static_cast<float>(GR_Window_Mouse_Room_X(0));
    const float my = static_cast<float>(GR_Window_Mouse_Room_Y(0));
    // A newly pressed button triggers both blocks, so this order decides which of the two events
    // an instance sees first.
    if (Header_IsSecondGeneration()) {
        PressedBlock(mx, my);
        HeldBlock(mx, my);
    } else {
        HeldBlock(mx, my);
        PressedBlock(mx, my);
    }
    ReleasedBlock(mx, my);
    EnterAndLeave(mx, my);
    // Wheel events have no hit test; the pointer's position does not matter.
    if (IO_WheelUp(0)) Input_DispatchAll(EVENT_MOUSE, EV_MOUSE_WHEEL_UP);
    if (IO_WheelDown(0)) Input_DispatchAll(EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN);
}
