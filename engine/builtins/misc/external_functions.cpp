// The external-function built-ins: scripts define a function of a library of
// the game's folder, call it with numbers and texts, and free the library.
// The table, the loading and the native call are the extension layer's
// (engine/net/external_library.h); these check the description and report.
#include <cstdint>

#include "engine/builtins/misc/misc_builtins.h"
#include "engine/net/external_library.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

constexpr int32_t kTypeString = 1;
constexpr int32_t kFirstArgumentType = 5;

// Binds through the layer; -1 with the error when it refuses.
void Define(RValue& result, RValue* args, int32_t callType, int32_t count, const bool* isText,
            bool resultIsText) {
    const int32_t id = External_Define(GetArgString(args, 0), GetArgString(args, 1), callType,
                                       count, isText, resultIsText);
    if (id < 0) RaiseError("Error defining an external function.", false);
    result = RValue::Real(id);
}

// external_defineN for N = 1 ... 4: the N argument types, then the result type.
template <int N>
void DefineTyped(RValue& result, RValue* args) {
    bool isText[N] = {};
    for (int i = 0; i < N; ++i) isText[i] = GetArgInt32(args, 2 + i) == kTypeString;
    Define(result, args, 0, N, isText, GetArgInt32(args, 2 + N) == kTypeString);
}

// external_defineN for N = 0 and 5 ... 8: reals only, then the result type.
template <int N>
void DefineReals(RValue& result, RValue* args) {
    const bool isText[EXTERNAL_MAX_ARGUMENTS] = {};
    Define(result, args, 0, N, isText, GetArgInt32(args, 2) == kTypeString);
}

template <int N>
void CallFixed(RValue& result, RValue* args) {
    External_Call(GetArgInt32(args, 0), N, args + 1, &result);
}

}  // namespace

MISC_BUILTIN(F_ExternalDefine) {
    result = RValue::Real(-1);
    // The count is checked before any argument beyond it is read.
    if (argc < kFirstArgumentType || argc != kFirstArgumentType + GetArgInt32(args, 4)) {
        RaiseError("Wrong number of arguments to external_define()", false);
        return;
    }
    const int32_t count = argc - kFirstArgumentType;
    if (count > EXTERNAL_MAX_ARGUMENTS) {
        RaiseError("DLL functions can have at most 16 arguments", false);
        return;
    }
    bool isText[EXTERNAL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = GetArgInt32(args, kFirstArgumentType + i);
        if (count > EXTERNAL_MAX_MIXED_ARGUMENTS && type != 0) {
            RaiseError("DLL functions with more than 4 arguments cannot have string arguments",
                       false);
            return;
        }
        isText[i] = type == kTypeString;
    }
    Define(result, args, GetArgInt32(args, 2), count, isText, GetArgInt32(args, 3) == kTypeString);
}

MISC_BUILTIN(F_ExternalCall) {
    const int32_t id = argc < 1 ? -1 : GetArgInt32(args, 0);
    if (id < 0) {
        result = RValue::Real(-1);
        return;
    }
    // The result record is cleared and apart from the argument copies while
    // a built-in runs, and both roads write it last.
    double real;
    if (External_CallReals(id, argc - 1, args + 1, &real))
        result = RValue::Real(real);
    else
        External_Call(id, argc - 1, args + 1, &result);
}

MISC_BUILTIN(F_ExternalFree) {
    External_Free(GetArgString(args, 0));
}

MISC_BUILTIN(F_ExternalDefine0) {
    DefineReals<0>(result, args);
}
MISC_BUILTIN(F_ExternalDefine1) {
    DefineTyped<1>(result, args);
}
MISC_BUILTIN(F_ExternalDefine2) {
    DefineTyped<2>(result, args);
}
MISC_BUILTIN(F_ExternalDefine3) {
    DefineTyped<3>(result, args);
}
MISC_BUILTIN(F_ExternalDefine4) {
    DefineTyped<4>(result, args);
}
MISC_BUILTIN(F_ExternalDefine5) {
    DefineReals<5>(result, args);
}
MISC_BUILTIN(F_ExternalDefine6) {
    DefineReals<6>(result, args);
}
MISC_BUILTIN(F_ExternalDefine7) {
    DefineReals<7>(result, args);
}
MISC_BUILTIN(F_ExternalDefine8) {
    DefineReals<8>(result, args);
}
MISC_BUILTIN(F_ExternalCall0) {
    CallFixed<0>(result, args);
}
MISC_BUILTIN(F_ExternalCall1) {
    CallFixed<1>(result, args);
}
MISC_BUILTIN(F_ExternalCall2) {
    CallFixed<2>(result, args);
}
MISC_BUILTIN(F_ExternalCall3) {
    CallFixed<3>(result, args);
}
MISC_BUILTIN(F_ExternalCall4) {
    CallFixed<4>(result, args);
}
MISC_BUILTIN(F_ExternalCall5) {
    CallFixed<5>(result, args);
}
MISC_BUILTIN(F_ExternalCall6) {
    CallFixed<6>(result, args);
}
MISC_BUILTIN(F_ExternalCall7) {
    CallFixed<7>(result, args);
}
MISC_BUILTIN(F_ExternalCall8) {
    CallFixed<8>(result, args);
}
