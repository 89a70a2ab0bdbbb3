// The sprite table: every sprite by index, the number scripts use. "SPRT"
// fills it when the data file loads; the resource built-ins append, replace,
// copy and delete entries at run time. Slots are never compacted: a deleted
// sprite leaves an empty slot and other indices never change. Sprites added at
// run time are named "__newsprite<index>". A name map finds an index by name.
//
// Run-time files are looked up in the save area, then in the bundle. An
// image given as an http:// or https:// address is downloaded: add returns
// the new, still empty sprite at once, replace returns false at once (an
// empty slot gets an empty sprite), and the image arrives with an
// asynchronous event of sub-type 60 whose map holds "filename" (the
// address), "id" (the index), "http_status" and "status" (0 when bytes
// arrived, else -1); the instances showing the sprite are then marked for
// new boxes. The alpha forms never download.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/runtime/hash_map.h"

class CDataView;

// What the sprite table asks of the modules above it, filled in when they
// are installed.
struct CSpriteHooks {
    // Every instance of the current room using the sprite gets its box marked
    // for recomputation (after a sprite's frames or box changed).
    void (*markInstancesDirty)(int32_t sprite) = nullptr;
};
extern CSpriteHooks SpriteHooks;

// The sprite module's record.
struct CSpriteTable {
    std::vector<std::unique_ptr<CSprite>> sprites;  // null = empty slot
    std::vector<std::unique_ptr<char[]>> names;     // parallel; null for an empty slot
    std::unique_ptr<CHashMap<const char*, int32_t>> nameMap;
};
extern CSpriteTable Sprites;

// --- Lookup -------------------------------------------------------------------
bool Sprite_Exists(int32_t index);
// The sprite, or null out of range or for an empty slot.
CSprite* Sprite_Data(int32_t index);
// The slot's name, "<undefined>" out of range or for an empty slot.
const char* Sprite_GetName(int32_t index);
// The index of the sprite of that exact name, -1 when none.
int32_t Sprite_Find(const char* name);
int32_t Sprite_Count();

// --- Loading and lifetime -----------------------------------------------------
// Deletes every sprite and name; the table and name map end empty.
void Sprite_Init();
// The "SPRT" chunk: u32 count, count u32 record offsets (0 = empty slot).
bool Sprite_Load(CDataView& view);
// Graphics start-up: each sprite's textures and page entries.
void Sprite_InitTextures();
// Shutdown: textures freed, every sprite and name deleted.
void Sprite_Free();

// --- Run-time changes (each returns what its built-in returns) ---------------
// An empty sprite appended; its index.
int32_t Sprite_AddNew();
// sprite_add: the new index, or -1 (nothing appended) when the file is
// missing or cannot be decoded.
int32_t Sprite_Add(const char* name, int32_t count, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorigin, int32_t yorigin);
// sprite_replace: true when a file was loaded into the slot.
bool Sprite_Replace(int32_t index, const char* name, int32_t count, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xorigin, int32_t yorigin);
// sprite_add_alpha and sprite_replace_alpha: the frames keep the image's alpha.
int32_t Sprite_AddAlpha(const char* name, int32_t count, bool precise, bool ignored,
                        int32_t xorigin, int32_t yorigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t count, bool precise, bool ignored,
                         int32_t xorigin, int32_t yorigin);
// sprite_duplicate: a copy with frame bitmaps of its own (read back from the
// texture pages for a data-file sprite); -1 for a missing source.
int32_t Sprite_Duplicate(int32_t index);
// sprite_assign: the destination becomes a copy of the source and keeps its
// own index and name.
bool Sprite_Assign(int32_t destination, int32_t source);
bool Sprite_Delete(int32_t index);
