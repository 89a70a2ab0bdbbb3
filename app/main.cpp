// tessrift: the Vantor runner with the compiled game linked in.
#include "app/engine_modules.h"
#include "app/runner_main.h"
#include "game/game_link.h"

int main(int argc, char** argv) {
    Engine_InstallHooks();
    return Runner_Main(argc, argv, CompiledGame_GetLink);
}
