// The constant registry: named values (instance targets, colours, key codes,
// event types, enumerations of the built-in families, the game's and the
// extensions' constant names). The compiled game has its constants folded in;
// at run time the registry serves name lookups, where an asset of the name
// wins over a constant. A name may be added again: the newest one is found.
#pragma once

#include <cstdint>

struct RValue;

// Adds a constant; the value is copied by the value-copy rules.
void AddConstant(const char* name, const RValue* value);
void AddRealConstant(const char* name, double value);
// Trims bytes below 33 (taken as signed, so 128-255 too) from both ends,
// checks the name (a letter or "_", then letters, digits and "_") and adds it
// with the value 0. An invalid name shows "Constant name %s  is not valid."
// in the error window and gives false.
bool AddUserConstant(const char* text);
// The name lookups of the asset families kept above this module, each giving
// the index of the asset of exactly that name or -1; filled in by their
// owners when installed (an empty entry finds nothing).
struct CConstantAssetFinders {
    int32_t (*sprite)(const char* name) = nullptr;
    int32_t (*sound)(const char* name) = nullptr;
    int32_t (*audio)(const char* name) = nullptr;
    int32_t (*background)(const char* name) = nullptr;
    int32_t (*path)(const char* name) = nullptr;
    int32_t (*font)(const char* name) = nullptr;
    int32_t (*timeline)(const char* name) = nullptr;
    int32_t (*room)(const char* name) = nullptr;
    int32_t (*shader)(const char* name) = nullptr;
};
extern CConstantAssetFinders ConstantAssetFinders;

// The value of a name: the index of an asset of that exact name (as a real),
// the families asked in the order sprite, sound, object, audio, background,
// path, font, timeline, script, room, shader; else the newest constant of
// that exact name. False, with out the real -1, when nothing has it.
bool FindConstant(const char* name, RValue* out);
// The value of the newest constant of that exact name, assets not asked;
// false, with out the real -1, when none has it.
bool FindConstantValue(const char* name, RValue* out);
// The stored value of the newest constant whose name matches ignoring ASCII
// case, or null; the value stays the registry's.
const RValue* FindConstantNoCase(const char* name);
int32_t ConstantCount();
// The name and stored value of the constant at a registration position
// (oldest first); false, writing nothing, for any other position. The value
// stays the registry's.
bool GetConstantAt(int32_t position, const char** name, const RValue** value);
// Frees every name and value.
void ClearConstants();
