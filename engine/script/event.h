// Events and their dispatch. An event record holds the code object of one
// event of an object definition (or of a timeline moment). Dispatch finds an
// instance's handler along its object's parent chain, runs it with the
// current-event state set to the owner of the handler, and limits nesting to
// 32 dispatches: a deeper one is a fatal runtime error.
#pragma once

#include <cstddef>
#include <cstdint>

class CCode;
class CDataView;
class CInstance;

// Nested dispatches beyond this many end the game.
constexpr int32_t EVENT_MAX_DEPTH = 32;

class CEvent {
public:
    CEvent() = default;
    // Deletes the code object.
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads an action list at an image offset: an int32 action count and the
    // offsets of the action records; the code index is at byte 32 of the
    // first record (compiled games have one action per event). A list
    // without actions leaves the event without code. False, with the view's
    // error set, when a field fails its check.
    bool LoadFromChunk(CDataView& view, size_t actionList);
    // Gives the event a code object (owned); null leaves it without code.
    void SetCode(CCode* code);
    // object_event_clear's hook: nothing to clear.
    void Clear() {}
    // False, with a message naming what, when the code has no compiled function.
    bool Prepare(const char* what) const;

    bool HasCode() const { return m_pOwner != nullptr; }
    CCode* Code() const { return m_pCode; }

private:
    CCode* m_pCode = nullptr;
    // Non-null exactly when the event has code; lookups skip the others.
    const void* m_pOwner = nullptr;
};

// The handler of (type, sub-type) for an instance of the object: its own
// event or the nearest ancestor's; for a collision with an existing object,
// then the same for each ancestor of that object, nearest first. *owner
// receives the index of the object that holds the handler.
CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner);
// Runs the event's code with the "relative" flag cleared, then restores it.
void ExecuteEventCode(CEvent* event, CInstance* self, CInstance* other);

// Runs the handler of (type, sub-type) found from the object index, with
// the current event set to (owner, type, sub-type) meanwhile.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                  int32_t subtype);
// PerformEvent unless filtered: while a room change or the end of the game
// is pending, only create, destroy, alarm, other and pre-create events of a
// persistent instance or in a persistent room run; clean-up runs at any
// time except while a runtime error is being suppressed.
void PerformEventChecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype);
// PerformEventChecked for the instance's own object; nothing for null.
void PerformInstanceEvent(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);
// The event for every live, active instance of the current room, in list
// order, each as self and other; nothing while a room change is pending.
void PerformEventAll(int32_t type, int32_t subtype);

// One event dispatched to many instances in a row, as a phase's pass over
// each object's own instances does: Perform is PerformInstanceEvent of the
// pass's (type, sub-type), with the handler and its compiled function kept
// from the previous instance while the instance's object and the handler
// generation (Object_HandlersGeneration) are the same. Everything that a
// handler may change between two instances (a pending room change, the
// nesting depth, the current event, the relative flag) is read per call.
class CEventPass {
public:
    CEventPass(int32_t type, int32_t subtype) : m_type(type), m_subtype(subtype) {}
    void Perform(CInstance* instance, CInstance* other);

private:
    void Resolve(int32_t objectIndex);

    int32_t m_type;
    int32_t m_subtype;
    int32_t m_object = -1;
    uint32_t m_generation = 0;  // 0: nothing resolved yet
    CEvent* m_handler = nullptr;
    int32_t m_owner = -1;
    void (*m_function)(CInstance*, CInstance*) = nullptr;  // null: the general path
};

// The current nesting depth of dispatches.
int32_t Event_Depth();
