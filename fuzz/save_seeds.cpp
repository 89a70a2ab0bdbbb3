// Writes the seed corpus of the saved-game fuzzer: a save of the fuzzer's
// game, and the same save cut short.
#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/run/game_save.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/buffer.h"
#include "fuzz/save_game.h"
#include "fuzz/seed_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_seeds <corpus dir>\n");
        return 2;
    }
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    if (!SaveFuzz_StartGame()) return 1;
    IBuffer save(16, buffer_grow, 1);
    save.m_UsedSize = 0;
    if (!GameSave_Write(&save)) return 1;
    const std::string dir = argv[1];
    const auto size = static_cast<size_t>(save.m_UsedSize);
    if (!Seed_Write(dir, "save", save.m_pData, size) || !Seed_Write(dir, "save_cut", save.m_pData, size / 2))
        return 1;
    // The seed must reach the applying half of a load.
    save.m_Position = 0;
    return GameLoad_FromBuffer(&save) ? 0 : 1;
}
