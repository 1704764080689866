// How often each thread of this process has slept: a thread that wakes with
// nothing to do shows as many sleeps in a second.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace tarvo_test {

// Voluntary context switches of every thread of this process, by thread id:
// how often each has gone to sleep, that is woken up, so far.
inline std::map<int, long> SleepsByThread()
{
    std::map<int, long> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        int tid = std::atoi(e->d_name);
        if (tid <= 0)
            continue;
        std::ifstream status("/proc/self/task/" + std::string(e->d_name) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                out[tid] = std::atol(line.c_str() + line.find(':') + 1);
    }
    closedir(dir);
    return out;
}

} // namespace tarvo_test
