// Running a program of the build as a process: its exit status and
// everything it prints.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

// Runs the program with the arguments; its exit status (-1 when it did not
// exit normally), with standard output and standard error in *out. env holds
// "NAME=value" settings for the program's environment alone. No argument or
// setting may hold a single quote.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      std::string* out, const std::vector<std::string>& env = {}) {
    std::string cmd;
    for (const std::string& e : env) cmd += "'" + e + "' ";
    if (!env.empty()) cmd = "env " + cmd;
    cmd += "'" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    size_t n;
    out->clear();
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out->append(buf.data(), n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
