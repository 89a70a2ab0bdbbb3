/*
 * Connects lower-level modules to the data tables by filling their global function-pointer tables,
 * so error reports, bytecode loading, constant lookup and the debug overlay can call up into this
 * layer. Data_Install only stores pointers and reads no game data; each lookup happens when a hook
 * is called. Data_Reset clears loader and option state but leaves the hooks in place.
 */
#include "engine/data/data_install.h"

#include "engine/audio/audio_assets.h"
#include "engine/data/background.h"
#include "engine/data/code_chunks.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"

#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/data/options_ini.h"
#include "engine/data/timeline.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/shader_assets.h"
#include "engine/script/code.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "engine/script/vm/vm_buffer.h"

void Data_Install() {
    ErrorReportHooks.timelineName = TimeLine_GetName;
    ErrorReportHooks.abortOnEveryError = Options_AbortOnError;
    CodeHooks.loadBytecode = Code_LoadBytecode;
    VMTables.stringCount = String_Count;
    VMTables.stringText = String_Get;
    ConstantAssetFinders.sprite = Sprite_Find;
    ConstantAssetFinders.sound = SoundAssets_Find;
    ConstantAssetFinders.audio = Audio_Find;
    ConstantAssetFinders.background = Background_Find;
    ConstantAssetFinders.path = Path_Find;
    ConstantAssetFinders.font = Font_Find;
    ConstantAssetFinders.timeline = TimeLine_Find;
    ConstantAssetFinders.shader = Shader_Find;
    DebugOverlayHooks.gameInfo = [](const char** name, int32_t* major, int32_t* minor) {
        // False leaves the three outputs unwritten, so a caller may read them only after true. The
        // name is a pointer into the header's string, not a copy, while the version numbers come
        // from the options.
        const GameHeaderInfo& header = Header_Info();
        if (!header.present) return false;
        *name = header.gameFileName.c_str();
        *major = Options_Get().versionMajor;
        *minor = Options_Get().versionMinor;
        return true;
    };
}

void Data_Reset() {
    LoadGame_Reset();
    Options_ResetAll();
    Options_ResetMacInfo();
}
