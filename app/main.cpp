// tessrift: the Vantor runner with the compiled game linked in.
#include "engine/shell/runner_main.h"
#include "game/game_link.h"

int main(int argc, char** argv) {
    return Runner_Main(argc, argv, CompiledGame_GetLink);
}
