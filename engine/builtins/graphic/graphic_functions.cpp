// The Graphic family's registration: its blocks in their fixed order.
#include "engine/builtins/graphic/graphic_builtins.h"

// Turns tables of built-ins into registered script functions, in table order. A block such as
// RegisterGraphicPrimitiveFunctions passes its table here, and InitGraphicFunctions calls the
// blocks one after another. A count of 0 or less adds nothing.
void RegisterGraphicEntries(const GraphicEntry* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        AddBuiltinFunction(entries[i].name, entries[i].function, entries[i].count, false);
}

void InitGraphicFunctions() {
    RegisterGraphicDisplayFunctions();
    RegisterGraphicWindowFunctions();
    RegisterGraphicCaptureFunctions();
    RegisterGraphicColourFunctions();
    RegisterGraphicPrimitiveFunctions();
    RegisterGraphicTextureFunctions();
    RegisterGraphicTextFunctions();
    RegisterGraphicSpriteFunctions();
    RegisterGraphicCornerIdFunctions();
    RegisterGraphicTileFunctions();
    RegisterGraphicSurfaceFunctions();
    RegisterGraphicSkeletonFunctions();
    RegisterGraphicSwfAaFunctions();
}
