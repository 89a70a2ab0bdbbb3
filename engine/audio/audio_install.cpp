/*
 * Points the debug overlay's two audio drawing hooks at this folder's functions.
 */
#include "engine/audio/audio_install.h"

#include "engine/audio/audio_debug_draw.h"
#include "engine/graphics/debug_overlay.h"

void Audio_Install() {
    DebugOverlayHooks.drawAudio = AL_DrawDebug;
    DebugOverlayHooks.drawSyncGroups = Audio_DrawSyncGroupDebug;
}
