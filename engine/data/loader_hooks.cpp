// Stand-ins for the calls the loader makes into subsystems that are not built
// yet (see loader_hooks.h). Each body is the least the loader needs.
#include "engine/data/loader_hooks.h"

#include <string>
#include <vector>

#include "engine/data/data_view.h"
#include "engine/data/timeline.h"
#include "engine/objrt/js_hooks.h"
#include "engine/room/room_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

namespace {

// The older format's flat variable-name list (until the variable-name
// registries exist): a name's id is 100000 + its position.
std::vector<std::string> g_flatNames;
ZKObjectBase* g_globalObject = nullptr;
constexpr int32_t kUserVariableBase = 100000;

}  // namespace

void Loader_InitVariableNames(int32_t, int32_t, int32_t) {}

int32_t Loader_AddVariableName(const char*, int32_t scope, int32_t slot) {
    // Scope -6 searches the registries, which do not exist yet.
    if (scope == -6) return -1;
    return kUserVariableBase + slot;
}

int32_t Loader_BindVariableName(const char* name) {
    const std::string key = name ? name : "";
    for (size_t i = 0; i < g_flatNames.size(); ++i)
        if (g_flatNames[i] == key) return kUserVariableBase + static_cast<int32_t>(i);
    g_flatNames.push_back(key);
    return kUserVariableBase + static_cast<int32_t>(g_flatNames.size() - 1);
}

int32_t Loader_FindBuiltinFunction(const char*) {
    return -1;
}

void Loader_LoadScriptLocalNames(CDataView&, size_t) {}

void Loader_BindLinkFirstPass(CompiledGameLink*, int32_t, int32_t) {}
void Loader_BindLinkSecondPass(CompiledGameLink*) {}

void Loader_SetCodeCount(int32_t, bool) {}

void Loader_InitVTLFunctions() {}

bool Loader_GlobalObjectExists() {
    return g_globalObject != nullptr;
}

void Loader_CreateGlobalObject(int32_t slotCount) {
    Loader_ReleaseGlobalObject();
    g_globalObject = ZKObjectBase::Alloc(slotCount, VALUE_UNSET, false);
    g_globalObject->m_ObjectKind = 3;
    g_globalObject->m_Prototype = nullptr;
}

void Loader_ReleaseGlobalObject() {
    if (!g_globalObject) return;
    g_globalObject->m_ObjectKind = OBJECT_KIND_PLAIN;
    ZKObjectBase::Release(g_globalObject);
    g_globalObject = nullptr;
    g_flatNames.clear();
}

void Loader_NumberGCGenerations() {}
void Loader_ClearDeclaredGlobals() {}

void Loader_EmptyResourceTables() {
    TimeLine_Init();
    Room_Init();
}
void Loader_ResetCameras() {}

void Loader_SetLastInstanceId(uint32_t id) {
    Room_SetLastInstanceId(static_cast<int32_t>(id));
}
void Loader_SetLastTileId(uint32_t id) {
    Room_SetLastTileId(static_cast<int32_t>(id));
}
void Loader_SetRoomOrder(const int32_t* rooms, uint32_t count) {
    Room_SetRoomOrder(rooms, count);
}

int32_t Loader_CreateTextureFromPage(const uint8_t*, size_t, bool, int32_t pageIndex) {
    // Without a graphics layer the page index serves as the texture id.
    return pageIndex;
}
void Loader_SetTextureExtra(int32_t, uint32_t) {}
int32_t Loader_CreateTextureFromData(const uint8_t*, int32_t) {
    return -1;
}
void Loader_SetWindowColour(int32_t) {}
void Loader_SetDrawColour(uint32_t) {}
void Loader_SetErrorDialogs(bool) {}
bool Loader_GraphicsInit(uint32_t, uint32_t, uint32_t) {
    return true;
}
void Loader_SetDisplayMode() {}
void Loader_InitResourceTextures() {}
void Loader_ShowErrorWindow(const char* text) {
    ErrorConsole.Output("%s\n", text ? text : "");
}
void Loader_SetWindowCaption(const char*) {}
void Loader_SetCopyright(const char*) {}
void Loader_SetOrientations(int, int, int, int) {}
void Loader_SetDebugExtras() {}
void Loader_ReadVirtualButtons(const char*) {}

void Loader_InitJSGlobalEnvironment() {}
void Loader_CreateJSResourceObject() {}

bool Loader_PrepareExtensions() {
    return true;
}
bool Loader_PrepareConstants() {
    return true;
}
bool Loader_PrepareScripts() {
    return true;
}
bool Loader_PrepareTimelines() {
    return TimeLine_Prepare();
}
bool Loader_PrepareObjects() {
    return true;
}
bool Loader_PrepareRooms() {
    return Room_Prepare();
}
bool Loader_PrepareSounds() {
    return true;
}
void Loader_PrepareAudio() {}
