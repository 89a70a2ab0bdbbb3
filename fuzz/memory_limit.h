// The memory limit of the fuzzers whose programs can make objects without
// bound: one allocation above 256 MiB, or a process above 2 GiB, is a
// finding. Added to libFuzzer's command line unless it names its own.
#pragma once

#include <cstring>
#include <vector>

inline void Fuzz_AddMemoryLimit(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char mallocLimit[] = "-malloc_limit_mb=256";
    static char rssLimit[] = "-rss_limit_mb=2048";
    for (int i = 0; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0) return;
        args.push_back((*argv)[i]);
    }
    args.push_back(mallocLimit);
    args.push_back(rssLimit);
    args.push_back(nullptr);
    *argc += 2;
    *argv = args.data();
}
