// Installs the basic library members on the environment's holders.
#include "engine/objrt/js_lib_basics.h"

#include "engine/objrt/js_lib_boolean.h"
#include "engine/objrt/js_lib_function.h"
#include "engine/objrt/js_lib_math.h"
#include "engine/objrt/js_lib_number.h"
#include "engine/objrt/js_lib_object.h"
#include "engine/objrt/js_runtime.h"

// Passes each holder to the installer of its own library. The prototypes are read from JSRuntime
// and must be set there before this call, while the Object constructor and Math arrive as
// arguments.
void JS_InitBasicLibrary(ZKObjectBase* objectConstructor, ZKObjectBase* math) {
    JS_InitFunctionLibrary(JSRuntime.functionPrototype);
    JS_InitObjectLibrary(objectConstructor, JSRuntime.objectPrototype);
    JS_InitMathLibrary(math);
    JS_InitBooleanLibrary(JSRuntime.booleanPrototype);
    JS_InitNumberLibrary(JSRuntime.numberPrototype);
}
