/*
 * Gives loader tests a fresh engine and sends both console outputs to one file in the test's
 * temporary folder, which the log helpers read back from disk. The free functions build bytecode
 * and find it in the loaded image, so they need a loaded game.
 */
#include "tests/common/loader_fixture.h"

#include <fstream>
#include <sstream>

#include "app/engine_modules.h"
#include "engine/data/code_chunks.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/console.h"

std::vector<uint8_t> BytecodeWords(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

uint32_t ImageU32(size_t at) {
    const uint8_t* p = DataImage_Start() + at;
    // The top byte is widened to unsigned first, as shifting it as an int could reach the sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

size_t BytecodeOf(int code, bool newer) {
    const uint32_t entry = Code_EntryOffset(code);
    // In the older layout the bytecode follows an 8-byte entry header.
    if (!newer) return entry + 8;
    // The newer layout stores a signed offset relative to its own field: with the entry at 100, a
    // value of -40 at 112 leads to 72.
    return entry + 12 + static_cast<int32_t>(ImageU32(entry + 12));
}

void LoaderTest::SetUp() {
    // A fresh engine first: the error recording and the console's routing
    // below are this fixture's own choices on top of it.
    Modules_Reset(Engine_Modules());
    RecordErrorsTest::SetUp();
    m_logPath = temp.File("console.log");
    Console_SetSilent(true);
    Console_SetOutputFile(m_logPath.c_str());
    Console_SetDebugOutputFile(m_logPath.c_str());
}

void LoaderTest::TearDown() {
    // Freed while errors are still recorded, so one raised here does not end the process.
    Modules_Free(Engine_Modules());
    RecordErrorsTest::TearDown();
    // The next test, a loader test or not, finds a fresh engine.
    Modules_Reset(Engine_Modules());
}

bool LoaderTest::Load(const std::vector<uint8_t>& bytes) {
    return LoadGameFromMemory(bytes.data(), bytes.size());
}

std::string LoaderTest::Log() const {
    std::ifstream in(m_logPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void LoaderTest::ClearLog() {
    // Opening with trunc empties the file, and the temporary closes it at once.
    std::ofstream(m_logPath, std::ios::trunc);
}

int LoaderTest::CountLines(const std::string& line) const {
    std::istringstream in(Log());
    std::string l;
    int n = 0;
    while (std::getline(in, l))
        if (l == line) ++n;
    return n;
}
