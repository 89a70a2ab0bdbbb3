// InitResourceFunctions: the Resource family in its fixed order. Each segment
// lives with the built-ins it registers; the order here is the table order.
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/builtins/resource/resource_builtins.h"

void InitResourceFunctions() {
    // A new registration comes with every data load: the assets are new.
    ResourceNames_Changed();
    RegisterSpriteResourceFunctions();
    RegisterBackgroundResourceFunctions();
    RegisterSoundResourceFunctions();
    RegisterFontResourceFunctions();
    RegisterScriptResourceFunctions();
    RegisterPathResourceFunctions();
    RegisterTimelineResourceFunctions();
    RegisterObjectResourceFunctions();
    RegisterRoomResourceFunctions();
    RegisterAssetResourceFunctions();
}
