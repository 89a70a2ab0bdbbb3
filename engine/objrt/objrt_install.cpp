/*
 * Connects the script object runtime to the engine through tables of function pointers. JS_Install
 * fills ScriptObjects for the runtime core and script execution, and sets single hooks for data
 * loading, the collector and JSON conversion. Many entries are runtime functions stored directly;
 * the local functions adapt signatures, copy values or check an object's kind first. Installing
 * builds no objects: the environment is made when the loader calls initScriptObjects, and
 * JSRuntime holds the state that this set-up, the reset hook and the marking hook share.
 */
#include "engine/objrt/objrt_install.h"

#include "engine/objrt/js_builtin_variables.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_compare.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_member_access.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_object_json.h"
#include "engine/objrt/js_resource_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/gc_collector.h"
#include "engine/support/ds_json.h"

namespace {

// The hooks hand out values their callers keep: proper copies.
void GetPropertyCopy(ZKObjectBase* object, RValue* result, const char* name) {
    RValue found;
    JS_GetProperty(object, &found, name);
    // The copy is taken before result gives up its old content, so releasing that content cannot
    // disturb the value just found.
    const RValueBits bits = RValue::TakeCopy(found);
    found.SetCleared();
    result->ReleaseAndClear();
    result->PlaceCopy(bits);
}

// The data file switched the runtime on: a fresh environment on the new
// global object.
void MarkSharedObjects(uint32_t* bitmap, int32_t bitCount) {
    // The "length" pair is shared by the Arrays and held in JSRuntime, so it is marked from here
    // as a root.
    GC_MarkObject(JSRuntime.arrayLength, bitmap, bitCount);
}

void InitEnvironment() {
    const bool on = JS_RuntimeOn();
    // The reset has to come before the set-up, since it nulls the well-known object pointers that
    // the set-up fills. The switch is read first and put back, so the environment is built with it
    // as the data file left it.
    JS_ResetRuntime();
    JS_SetRuntimeOn(on);
    JS_InitGlobalEnvironment();
}

void CallValue(ZKObjectBase* self, CInstance* other, RValue* result, const RValue* function, int argc,
               RValue* args) {
    JS_CallValueWithOther(self, other, result, function, argc, args);
}

void CallGetter(ZKObjectBase* thisObject, RValue* out, const RValue* accessor) {
    JS_CallGetter(thisObject, out, accessor);
}

void CallSetter(ZKObjectBase* thisObject, const RValue* value, const RValue* accessor) {
    // A local copy keeps the accessor value steady if the setter overwrites the cell that accessor
    // points to.
    RValue pair = *accessor;
    JS_CallSetter(thisObject, value, &pair);
}

int ToPrimitive(RValue* out, const RValue* value, int hint) {
    return F_JS_ToPrimitive(out, value, hint);
}

ZKObjectBase* CreateArguments(ZKObjectBase* function, int argc, RValue* args) {
    // The downcast is valid only for function objects; any other object is passed on as a null
    // function.
    auto* f = JS_IsFunctionObject(function) ? static_cast<CScriptRef*>(function) : nullptr;
    return JS_CreateArgumentsObject(f, argc, args, false);
}

int BoundArguments(ZKObjectBase* function, RValue* out, int max) {
    // An object that is no function has no bound arguments: the count is 0 and out is not written.
    return JS_IsFunctionObject(function) ? JS_BoundArguments(static_cast<CScriptRef*>(function), out, max) : 0;
}

// Elements past the store's length are none.
RValue* ElementCell(ZKObjectBase* object, int index) {
    ZKObjectBase* store = JS_ElementStore(object);
    // The sign is tested before the cast, because -1 would turn into 4294967295. A null result
    // covers both an object without a store and an index outside it.
    if (!store || index < 0 || static_cast<uint32_t>(index) >= JS_StoreLength(store)) return nullptr;
    return JS_StoreCell(store, static_cast<uint32_t>(index));
}

}  // namespace

// Only assigns pointers, so the order of the lines does not matter and a second call leaves the
// same tables.
void JS_Install() {
    ScriptObjects.getProperty = GetPropertyCopy;
    ScriptObjects.isCallable = JS_IsCallable;
    ScriptObjects.callValue = CallValue;
    ScriptObjects.callGetter = CallGetter;
    ScriptObjects.callSetter = CallSetter;
    ScriptObjects.isFunctionObject = JS_IsFunctionObject;
    ScriptObjects.toNumber = JS_ToNumber;
    ScriptObjects.toObject = F_JS_ToObject;
    ScriptObjects.getMember = JS_MemberGet;
    ScriptObjects.putMember = JS_MemberPut;
    ScriptObjects.deleteMember = JS_MemberDelete;
    ScriptObjects.throwError = JS_MemberThrow;
    ScriptObjects.newInstance = JS_AddInstanceAccessors;
    ScriptObjects.createArguments = CreateArguments;
    ScriptObjects.boundArguments = BoundArguments;
    ScriptObjects.elementCell = ElementCell;
    ScriptObjects.toPrimitive = ToPrimitive;
    ScriptObjects.toString = JS_ToString;
    ScriptObjects.toInt32 = JS_ToInt32;
    ScriptObjects.toUint32 = JS_ToUint32;
    ScriptObjects.toBoolean = JS_ToBoolean;
    ScriptObjects.lessThan = JS_AbstractRelationalCompare;
    ScriptObjects.looseEquals = JS_AbstractEquals;
    ScriptObjects.strictEquals = JS_StrictEquals;
    ScriptObjects.hasProperty = JS_HasProperty;
    DataLoadHooks.initScriptObjects = InitEnvironment;
    // The reset also nulls arrayLength, so a later marking pass does not see a pointer to a
    // forgotten object.
    GCRoots.forgetRuntimeObjects = JS_ResetRuntime;
    GCRoots.markRuntimeObjects = MarkSharedObjects;
    DsJsonHooks.objectToJson = JS_ObjectToJsonOnPath;
    DataLoadHooks.createResourceObject = JS_CreateResourceObject;
}
