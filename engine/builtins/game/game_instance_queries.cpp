// Whether a target has a live instance and how many it has: the logic of
// instance_exists and instance_number, here as their typed forms, which the
// registered built-ins call with the target they read.
//
// A live instance is neither destroyed nor deactivated. The targets are
// those of the with-statement iteration: -1 self, -2 other, -3 every instance
// of the room, an object with its descendants, an instance id.
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/script/with_iterator.h"

bool instance_exists_direct(CInstance* self, CInstance* other, int32_t target) {
    return WithIteratorHasLive(self, other, target);
}

int32_t instance_number_direct(CInstance* self, CInstance* other, int32_t target) {
    // Self and other count as they are; every other target is counted by the
    // room's lists and the object's.
    if (target == -1 || target == -2) {
        const CInstance* instance = target == -1 ? self : other;
        return instance && !instance->i_marked && !instance->i_deactivated ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}
