// The event built-ins: a script runs an event of its instance's own object
// (event_perform, event_user), the handler of any object for its instance
// (event_perform_object), or the handler that the running one inherits
// (event_inherited), with the typed forms compiled code calls directly.
// Each is a thin entry into the guarded dispatch, which finds the handler
// along the parent chain, filters events while a room change is pending,
// limits nesting and makes the handler's owner the current event object.
#include <cstdint>

#include "engine/builtins/misc/misc_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/script/builtin_args.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"

namespace {

// The current event is that of the innermost running handler, whose object
// is the handler's owner: run from an inherited handler, this goes one more
// generation up. No current object or no parent: nothing runs.
void PerformInherited(CInstance* self, CInstance* other) {
    const CurrentEventInfo current = EventState.current;
    const CObject* object = Object_Data(current.objectIndex);
    if (!object || !Object_Exists(object->m_ParentIndex)) return;
    PerformEventChecked(self, other, object->m_ParentIndex, current.eventType,
                        current.eventSubtype);
}

void PerformUser(CInstance* self, CInstance* other, int32_t n) {
    // A number past the int32 range lies beyond every event table, where the
    // lookup finds nothing; it is not wrapped round into a negative one.
    const int64_t number = int64_t{n} + EVENT_OTHER_USER0;
    if (number > INT32_MAX) return;
    PerformInstanceEvent(self, other, EVENT_OTHER, static_cast<int32_t>(number));
}

}  // namespace

MISC_BUILTIN(F_EventInherited) {
    PerformInherited(self, other);
}

MISC_BUILTIN(F_EventPerform) {
    const int32_t type = GetArgInt32(args, 0);
    PerformInstanceEvent(self, other, type, GetArgInt32(args, 1));
}

MISC_BUILTIN(F_EventUser) {
    PerformUser(self, other, GetArgInt32(args, 0));
}

MISC_BUILTIN(F_EventPerformObject) {
    const int32_t object = GetArgInt32(args, 0);
    const int32_t type = GetArgInt32(args, 1);
    PerformEventChecked(self, other, object, type, GetArgInt32(args, 2));
}

void event_inherited_direct(CInstance* self, CInstance* other) {
    PerformInherited(self, other);
}

void event_user_direct(CInstance* self, CInstance* other, int32_t n) {
    PerformUser(self, other, n);
}
