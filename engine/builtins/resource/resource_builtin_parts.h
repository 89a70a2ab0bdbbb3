// Internal header of the Resource family: its registration segments, one per
// file, called by InitResourceFunctions in the family's order, and the row
// type they register from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/builtin_functions.h"

struct ResourceRow {
    const char* name;
    BuiltinFunction function;
    int32_t args;
};

// Registers the rows in order. Two rows with one function are a name and its
// alias; every other name has a function of its own.
template <size_t N>
void AddResourceRows(const ResourceRow (&rows)[N]) {
    for (const ResourceRow& r : rows) AddBuiltinFunction(r.name, r.function, r.args, true);
}

struct ArrayRow;
class CBitmap32;
class CInstance;
struct RValue;
class TBitmap;

// The rectangle of the back buffer, clipped to it; null when nothing of it
// is on screen or nothing can be read.
std::unique_ptr<TBitmap> ResourceGrabScreen(int32_t x, int32_t y, int32_t w, int32_t h);
// The rectangle of a surface, its part outside the surface transparent
// black; null for a missing surface or a rectangle that is empty or over
// 2^26 pixels.
std::unique_ptr<TBitmap> ResourceGrabSurface(int32_t surface, int32_t x, int32_t y, int32_t w,
                                             int32_t h);
// A bitmap's pixels as R, G, B, A bytes, rows from the top.
std::vector<uint8_t> ResourceBitmapRgba(const CBitmap32& bitmap);

// The one row of the array argument of the _multi prefetch and flush
// built-ins; null, after the line naming the built-in ("<name>: parameter
// should be array of sprite indices", "<name>: array parameter invalid"),
// for anything but an array of exactly one row with elements.
const ArrayRow* ResourceArrayRow(const char* name, const RValue& value);
// Makes a texture resident (prefetch) or releases its GL objects after
// drawing the pending batch (flush); nothing for an unknown handle.
void ResourceTouchTexture(int32_t handle, bool prefetch);
// sprite_save, registered among the copies but made with the image members.
void ResourceSpriteSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The asset look-ups by name (resource_asset_names.cpp): the index
// asset_get_index finds among the assets (-1 when none has the name) and
// the type number asset_get_type answers (-1 likewise). Built-ins that
// delete, replace or assign assets call ResourceNames_Changed.
int32_t ResourceAsset_Index(const char* name);
int32_t ResourceAsset_Type(const char* name);
void ResourceNames_Changed();

// Sprites: queries and setters, creation and replacement, then copying,
// saving, prefetching and flushing (resource_sprite_functions.cpp,
// resource_sprite_images.cpp).
void RegisterSpriteResourceFunctions();
// The creating sprite built-ins of the current data-file generation.
void RegisterSpriteImageFunctions();
// Backgrounds (resource_background_functions.cpp).
void RegisterBackgroundResourceFunctions();
// Legacy sound assets, then fonts (resource_font_sound_functions.cpp).
void RegisterSoundResourceFunctions();
void RegisterFontResourceFunctions();
// Scripts, then after the paths the timelines, and the asset look-ups last
// (resource_script_timeline_functions.cpp).
void RegisterScriptResourceFunctions();
void RegisterTimelineResourceFunctions();
void RegisterAssetResourceFunctions();
// Paths (resource_path_functions.cpp).
void RegisterPathResourceFunctions();
// Object definitions (resource_object_functions.cpp).
void RegisterObjectResourceFunctions();
// Room templates (resource_room_functions.cpp).
void RegisterRoomResourceFunctions();
