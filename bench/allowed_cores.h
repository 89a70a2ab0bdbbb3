// The cores a benchmark process is allowed and the threads it runs. Mesa's
// llvmpipe rasterises on threads of its own, about one per core it finds
// allowed when the context is made, so a frame's time depends on the cores
// the process may use: every run says how many it had. Hold a run to fewer
// with taskset (taskset -c 0 bench_room_draw, taskset -c 0,1 ...).
#pragma once

#include <dirent.h>
#include <sched.h>

#include <string>

// The CPUs the calling thread may run on, as "0,1,5", and their count.
inline std::string AllowedCores(int* count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::string list;
    *count = 0;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(cpu);
        ++*count;
    }
    return list;
}

inline int AllowedCoreCount() {
    int count = 0;
    AllowedCores(&count);
    return count;
}

// Threads of the process now (the main thread and Mesa's among them).
inline int ProcessThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// "2 (CPUs 0,1), 3 threads in the process".
inline std::string AllowedCoresText() {
    int count = 0;
    const std::string cpus = AllowedCores(&count);
    return std::to_string(count) + " (CPUs " + cpus + "), " + std::to_string(ProcessThreadCount()) +
           " threads in the process";
}
