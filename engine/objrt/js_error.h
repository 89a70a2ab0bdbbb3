// Script exceptions: error objects, throwing, and what happens to an
// exception that no handler takes. No host-language exceptions are used: a
// throw records the value in the runtime record and returns; every runtime
// routine that sees the unwinding state returns JS_UNWINDING to its caller.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// The error types after Error, in the order the set-up makes them.
enum JSErrorType : int32_t {
    JS_ERROR_EVAL = 0,
    JS_ERROR_RANGE,
    JS_ERROR_REFERENCE,
    JS_ERROR_SYNTAX,
    JS_ERROR_TYPE,
    JS_ERROR_URI,
    JS_ERROR_TYPE_COUNT,
};
const char* JS_ErrorTypeName(JSErrorType type);

// An error object: class "Error", the prototype given, own "message" (the
// text of argument 0 as the built-in argument reader gives it, or empty),
// "name" and "callstack" (attributes 0). Runs no script code: JS_OK.
int32_t JS_CreateErrorObject(const char* name, ZKObjectBase* prototype, RValue* result, int argc,
                             RValue* args);

// Makes the prototype (class "[[Error]]" over parent, with "name",
// "message" and "toString") and the constructor (body as call and Construct
// hook) of one error type; *prototype receives the prototype.
CScriptRef* JS_CreateErrorType(const char* name, ScriptRefNative body, ZKObjectBase** prototype,
                               ZKObjectBase* parent);
// The bodies of the seven constructors, in JSErrorType order after Error.
void JS_ErrorBody(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
extern const ScriptRefNative JS_ErrorTypeBodies[JS_ERROR_TYPE_COUNT];
// Error.prototype.toString: name, ": " and message (either alone when the
// other is empty); TypeError "NoMessage" unless this is an error object.
void JS_ErrorToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Records the value as the pending exception and looks for a handler.
void JS_Throw(const RValue* value);
// Make an error of the type with the message and throw it. The caller
// returns at once (with JS_UNWINDING where it returns a status).
void JS_ThrowTypeError(const char* message);
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);

// True while a thrown exception is on its way to a handler.
bool JS_Unwinding();
// Looks for the handler of the pending exception; with none, reports it as
// a runtime error ("Unable to find a handler for exception ...").
void JS_FindExceptionHandler();

// The bytecode machine's try lists searched for the pending exception.
bool JS_FindTryHandler();

// How the handler search reaches the bytecode machine's try lists: true when
// a frame was pointed at a handler (JS_FindTryHandler unless a test replaces
// it; without one every exception is unhandled).
struct CJSHandlerSearch {
    bool (*find)() = nullptr;
};
extern CJSHandlerSearch JSHandlerSearch;
