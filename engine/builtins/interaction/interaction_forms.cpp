// The Interaction family's typed form: keyboard_check, the whole of the
// built-in of that name, which reads the key and calls it.
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/input_state.h"

// 1 while the key is down; key 0 while no key is, key 1 while any is.
bool keyboard_check_typed(int32_t key) {
    return IO_KeyboardCheck(key);
}
