// What the data-file loader asks of other subsystems that are not built yet.
// Each hook stands for one call of the owning subsystem (named beside it) and
// is replaced by that call when the owner is built; until then it does the
// least the loader needs (usually nothing). Keeping them in one place makes
// the remaining work visible.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Script execution and the collector: the parts not built yet -----------
// InitVTLFunctions (runner_startup.h): registers every built-in function family.
void Loader_InitVTLFunctions();
// Numbers the collector's four generation records 0..3.
void Loader_NumberGCGenerations();
// Clears the declared-global flags before preparation.
void Loader_ClearDeclaredGlobals();

// --- Resource tables emptied before a load -------------------------------
// Sprite_Init, Background_DeleteAll, TimeLine_Init and Room_ResetGlobals; the
// sound, path and font tables join when they are built (the script table and
// the object registry are emptied by the walk itself).
void Loader_EmptyResourceTables();
// CCameraManager::Clear and Camera_CreateDefault (second-generation games).
void Loader_ResetCameras();

// --- Rooms ----------------------------------------------------------------
void Loader_SetLastInstanceId(uint32_t id);  // Room_SetLastInstanceId
void Loader_SetLastTileId(uint32_t id);      // Room_SetLastTileId
// Room_SetRoomOrder, given the checked room order of the header.
void Loader_SetRoomOrder(const int32_t* rooms, uint32_t count);

// --- Graphics and shell ------------------------------------------------------
// GR_Texture_Create_From_Page (image data, length, 0, keep) -> texture id.
int32_t Loader_CreateTextureFromPage(const uint8_t* data, size_t length, bool keep,
                                     int32_t pageIndex);
// Gives the texture record the "TXTR" extra word and its flag bit 4.
void Loader_SetTextureExtra(int32_t textureId, uint32_t extra);
// GLTexture::CreateFromData (PNG or "RAW " data, size) -> texture id, -1 without data.
int32_t Loader_CreateTextureFromData(const uint8_t* data, int32_t size);
void Loader_SetWindowColour(int32_t colour);  // GR_Window_Set_Colour
void Loader_SetDrawColour(uint32_t colour);   // draw colour and initial draw colour
bool Loader_GraphicsInit(uint32_t width, uint32_t height, uint32_t flags);  // GR_D3D_Init
void Loader_SetDisplayMode();                    // GR_D3D_Set_Display_Mode
void Loader_InitResourceTextures();              // Background_, Sprite_, Font_InitTextures
void Loader_SetWindowCaption(const char* text);  // SetWindowCaptionM
void Loader_SetCopyright(const char* text);      // SetCopyrightM
void Loader_SetOrientations(int landscape, int portrait, int landFlip, int portFlip);
void Loader_SetDebugExtras();  // debug overlay mode 2 and Physics_SetAssertHandler
// IO_ReadVirtualButtons (options file): the file's path, or null when none.
void Loader_ReadVirtualButtons(const char* optionsPath);

// --- Script object runtime ---------------------------------------------------
void Loader_InitJSGlobalEnvironment();  // JS_InitGlobalEnvironment
void Loader_CreateJSResourceObject();   // JS_CreateResourceObject

// --- Preparation steps of PrepareGame, in order ------------------------------
// (steps 2, 3 and 5, AddUserConstants, Script_Prepare and Object_Prepare,
// are called directly)
bool Loader_PrepareExtensions();  // Extension_Prepare
bool Loader_PrepareTimelines();   // TimeLine_Prepare
bool Loader_PrepareRooms();       // Room_Prepare
bool Loader_PrepareSounds();      // SND_Init, then Sound_Prepare
void Loader_PrepareAudio();       // Audio_Prepare
