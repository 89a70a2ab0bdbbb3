#include "tests/common/loader_fixture.h"

#include <fstream>
#include <sstream>

#include "engine/data/options.h"
#include "engine/data/options_ini.h"
#include "engine/data/runner_load.h"
#include "engine/run/command_line.h"
#include "engine/runtime/console.h"

void LoaderTest::SetUp() {
    RecordErrorsTest::SetUp();
    CommandLine_ResetAll();
    Options_ResetAll();
    Options_ResetMacInfo();
    RunnerShutdown_Data();
    m_logPath = temp.File("console.log");
    Console_SetSilent(true);
    Console_SetOutputFile(m_logPath.c_str());
    Console_SetDebugOutputFile(m_logPath.c_str());
}

void LoaderTest::TearDown() {
    RunnerShutdown_Data();
    CommandLine_ResetAll();
    Options_ResetAll();
    RecordErrorsTest::TearDown();
    Console_Reset();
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
