#pragma once

#include <cstddef>
#include <dirent.h>

// Threads of this process right now, for tests that check a worker leaves none behind.
inline std::size_t ThreadCount() {
    std::size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}
