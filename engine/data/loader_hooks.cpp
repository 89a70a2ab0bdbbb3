// Stand-ins for the calls the loader makes into subsystems that are not built
// yet (see loader_hooks.h). Each body is the least the loader needs.
#include "engine/data/loader_hooks.h"

#include "engine/data/background_table.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/room/room_table.h"
#include "engine/run/runner_startup.h"
#include "engine/script/declared_globals.h"

void Loader_InitVTLFunctions() {
    InitVTLFunctions();
}
void Loader_NumberGCGenerations() {}
void Loader_ClearDeclaredGlobals() {
    ResetGlobalVarDeclared();
}

// Each call empties one table, so entries of an earlier game don't mix with those about to be
// loaded.
void Loader_EmptyResourceTables() {
    Sprite_Init();
    Background_DeleteAll();
    TimeLine_Init();
    Room_Init();
}
void Loader_ResetCameras() {}

// The header's id is unsigned and the room code takes a signed one, so a value above 2147483647
// arrives negative.
void Loader_SetLastInstanceId(uint32_t id) {
    Room_SetLastInstanceId(static_cast<int32_t>(id));
}
void Loader_SetLastTileId(uint32_t id) {
    Room_SetLastTileId(static_cast<int32_t>(id));
}
void Loader_SetRoomOrder(const int32_t* rooms, uint32_t count) {
    Room_SetRoomOrder(rooms, count);
}

// The image data, its length and the keep flag are ignored; page 3 simply gets texture id 3.
int32_t Loader_CreateTextureFromPage(const uint8_t*, size_t, bool, int32_t pageIndex) {
    // Without a graphics layer the page index serves as the texture id.
    return pageIndex;
}
void Loader_SetTextureExtra(int32_t, uint32_t) {}
// Gives -1, the id for no texture, whatever data is passed.
int32_t Loader_CreateTextureFromData(const uint8_t*, int32_t) {
    return -1;
}
void Loader_SetWindowColour(int32_t) {}
void Loader_SetDrawColour(uint32_t) {}
// Reports success without opening anything, so a caller that tests the result carries on.
bool Loader_GraphicsInit(uint32_t, uint32_t, uint32_t) {
    return true;
}
void Loader_SetDisplayMode() {}
void Loader_InitResourceTextures() {}
void Loader_SetWindowCaption(const char*) {}
void Loader_SetCopyright(const char*) {}
void Loader_SetOrientations(int, int, int, int) {}
void Loader_SetDebugExtras() {}
void Loader_ReadVirtualButtons(const char*) {}

void Loader_InitJSGlobalEnvironment() {}
void Loader_CreateJSResourceObject() {}

// There is nothing to prepare, so this step cannot stop a load.
bool Loader_PrepareExtensions() {
    return true;
}
// Unlike the extension and sound steps, this one and the room step pass on a real result and can
// report failure.
bool Loader_PrepareTimelines() {
    return TimeLine_Prepare();
}
bool Loader_PrepareRooms() {
    return Room_Prepare();
}
bool Loader_PrepareSounds() {
    return true;
}
void Loader_PrepareAudio() {}
