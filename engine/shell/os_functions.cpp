/*
 * Turns a loss of focus into a pause that lasts one step. OSFunctions_FocusChanged only records
 * the loss; the next OSFunctions_Tick turns it into paused, and the tick after that clears it
 * unless focus was lost again. Focus regained before a tick cancels the pause.
 */
#include "engine/shell/os_functions.h"

#include "engine/runtime/console.h"
#include "engine/shell/achievement_cache.h"
#include "engine/shell/deferred_script_calls.h"

COSFunctions OSFunctions;

void OSFunctions_FocusChanged(bool lost) {
    OSFunctions.focusLost = lost;
}

void OSFunctions_Tick() {
    AchievementCache_Service();
    if (OSFunctions.focusLost) {
        ReleaseConsole.Output("Pause event has been registered for this frame\n");
        OSFunctions.paused = true;
        OSFunctions.focusLost = false;
    } else if (OSFunctions.paused) {
        ReleaseConsole.Output("Pause event has been unregistered\n");
        OSFunctions.paused = false;
    }
}

void OSFunctions_Quit() {
    // Written before it is cleared, or there would be nothing left to save.
    AchievementCache_Write();
    AchievementCache_Clear();
    DeferredScriptCall_Clear();
}

void OSFunctions_Reset() {
    OSFunctions = COSFunctions{};
}
