// Font settings (stand-in until fonts are built in this folder).
#include "engine/data/font_settings_stub.h"

namespace {
constexpr int32_t kDefaultTexturePageSize = 1024;
int32_t g_texturePageSize = kDefaultTexturePageSize;
}  // namespace

int32_t Font_GetTexturePageSize() {
    return g_texturePageSize;
}

void Font_SetTexturePageSize(int32_t size) {
    g_texturePageSize = size;
}
