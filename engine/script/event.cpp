// Event records, handler lookup along parent chains, and dispatch with the
// current-event state and the nesting limit.
#include "engine/script/event.h"

#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/code.h"
#include "engine/script/compiled_link.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/running_room.h"
#include "engine/script/scripts.h"

namespace {

// The code index sits in word 8 of the first action record.
constexpr size_t kActionCodeIndexOffset = 32;

int32_t g_depth = 0;

void RunHandler(CEvent* handler, int32_t owner, int32_t type, int32_t subtype, CInstance* self,
                CInstance* other) {
    if (g_depth++ >= EVENT_MAX_DEPTH) {
        // The game aborts: the report is shown and the runner stops at the
        // end of the tick; the handler at this depth does not run.
        RaiseError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for "
            "parenting",
            true);
        --g_depth;
        return;
    }
    const CurrentEventInfo saved = EventState.current;
    EventState.current = CurrentEventInfo{owner, type, subtype};
    ExecuteEventCode(handler, self, other);
    EventState.current = saved;
    --g_depth;
}

// Whether an event may run now (the filter of PerformEventChecked).
inline bool EventAllowed(const CInstance* self, int32_t type) {
    if (type == EVENT_CLEANUP) return !RuntimeErrors.flag;
    if (!RunningRoom_ChangePending()) return true;
    switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_ALARM:
        case EVENT_OTHER:
        case EVENT_PRECREATE:
            return (self && self->i_persistent) || RunningRoom_Persistent();
        default:
            return false;
    }
}

}  // namespace

CEvent::~CEvent() {
    delete m_pCode;
}

bool CEvent::LoadFromChunk(CDataView& view, size_t actionList) {
    const int32_t actions = view.I32(actionList, "event action count");
    if (view.Failed()) return false;
    if (actions < 0) return view.Fail("event action count", "negative count %d", actions);
    SetCode(nullptr);
    if (actions == 0) return true;
    const size_t action = view.U32(actionList + 4, "event action offset");
    const int32_t codeIndex = view.I32(action + kActionCodeIndexOffset, "event code index");
    if (view.Failed()) return false;
    SetCode(new CCode(codeIndex, 0));
    return true;
}

void CEvent::SetCode(CCode* code) {
    if (code != m_pCode) delete m_pCode;
    m_pCode = code;
    m_pOwner = code;
    // Whether the event has code decides which handler dispatch finds.
    Object_HandlersChanged();
}

bool CEvent::Prepare(const char* what) const {
    return !m_pCode || m_pCode->Prepare(what);
}

CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner) {
    *owner = objectIndex;
    // Bad arguments are reported by the lookup when there is an object to ask.
    const CObject* object = Object_Data(objectIndex);
    return object ? CObject::FindEvent(object, type, subtype, owner) : nullptr;
}

void ExecuteEventCode(CEvent* event, CInstance* self, CInstance* other) {
    const bool relative = GetArgumentRelative();
    SetArgumentRelative(0);
    RValue scratch;
    RunCode(self, other, event->Code(), &scratch);
    SetArgumentRelative(relative ? 1 : 0);
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                  int32_t subtype) {
    int32_t owner;
    CEvent* handler = FindEventHandler(objectIndex, type, subtype, &owner);
    if (handler) RunHandler(handler, owner, type, subtype, self, other);
}

void PerformEventChecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype) {
    if (EventAllowed(self, type)) PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformInstanceEvent(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {
    if (instance) PerformEventChecked(instance, other, instance->i_objindex, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
    if (RunningRoom_ChangePending()) return;
    for (CInstance* instance = RunningRoom_FirstActive(); instance;) {
        // Taken first: the running instance may leave the list.
        CInstance* next = instance->i_roomnext;
        if (!instance->i_marked && !instance->i_deactivated) {
            PerformEventChecked(instance, instance, instance->i_objindex, type, subtype);
        }
        instance = next;
    }
}

void CEventPass::Resolve(int32_t objectIndex) {
    m_object = objectIndex;
    m_generation = Object_HandlersGeneration();
    m_handler = FindEventHandler(objectIndex, m_type, m_subtype, &m_owner);
    const CCode* code = m_handler ? m_handler->Code() : nullptr;
    // Only a compiled code object's function is called directly; constants
    // and code without a function take RunCode's path.
    const bool compiled = code && code->m_kind != CODE_KIND_CONSTANT && code->m_pCompiledEntry;
    m_function = compiled ? code->m_pCompiledEntry->event : nullptr;
}

void CEventPass::Perform(CInstance* instance, CInstance* other) {
    if (!instance || !EventAllowed(instance, m_type)) return;
    if (instance->i_objindex != m_object || m_generation != Object_HandlersGeneration())
        Resolve(instance->i_objindex);
    if (!m_handler) return;
    if (!m_function || g_depth >= EVENT_MAX_DEPTH) {
        RunHandler(m_handler, m_owner, m_type, m_subtype, instance, other);
        return;
    }
    // RunHandler, ExecuteEventCode and RunCode for a compiled event, in one.
    ++g_depth;
    const CurrentEventInfo saved = EventState.current;
    EventState.current = CurrentEventInfo{m_owner, m_type, m_subtype};
    const bool relative = GetArgumentRelative();
    SetArgumentRelative(0);
    RuntimeErrors.flag = false;
    m_function(instance, other);
    SetArgumentRelative(relative ? 1 : 0);
    EventState.current = saved;
    --g_depth;
}

int32_t Event_Depth() {
    return g_depth;
}
