// The operator built-ins that bytecode compiled for the object runtime calls
// by reserved names: typeof, new, instanceof, delete, throw and the ends of
// catch and finally blocks, this/other/null/global, object, accessor and
// array literals, and the harness's print and failure calls. Each has the
// built-in signature (result, self, other, count, arguments).
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

void JS_OpPrint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpFail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpTypeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpThrow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Open and close a try block of the running bytecode (catch and finally
// byte offsets, -1 for none).
void JS_OpTryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpTryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpFinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpFinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpInstanceof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpThis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpNull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpOther(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpGlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_OpNewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An engine array (not an Array object) holding the arguments in order.
void JS_OpNewVTLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the operator built-ins with the runner's built-in functions, in
// their fixed order; the failure calls of the test harness share one body.
void JS_RegisterOperators();
