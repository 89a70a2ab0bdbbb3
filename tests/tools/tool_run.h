// Running the tools built beside the test program (gamepack, gamedump).
#pragma once

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "tests/common/run_program.h"

// The path of a tool in the test program's own folder.
inline std::string ToolPath(const std::string& name) {
    std::array<char, 4096> self{};
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    const std::string exe(self.data(), n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.find_last_of('/')) + "/" + name;
}

inline int RunTool(const std::string& name, const std::vector<std::string>& args,
                   std::string* out) {
    return RunProgram(ToolPath(name), args, out);
}
