// Internal header of the Steam built-ins: the failure values they answer
// while Steam is not running, the shared argument reading, and the workshop
// half of the family (steam_ugc_functions.cpp).
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

class CInstance;

#define STEAM_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// What a built-in answers without Steam.
enum class SteamFailure : uint8_t {
    MinusOne,       // the number -1
    Zero,           // the number 0
    EmptyText,      // ""
    Int64MinusOne,  // the 64-bit integer -1
    None,           // nothing written: the result keeps what the caller put there
};

// True, after writing the failure value, while Steam is not running: the
// built-in then reads no argument, so a wrong kind raises no error.
bool SteamOff(RValue& result, SteamFailure failure);
// Argument n as text ("" for a string without text).
const char* SteamArgText(RValue* args, int n);

// Registers the workshop built-ins, the family's last table.
void RegisterSteamWorkshopFunctions();
