#pragma once

#include <cstdio>
#include <cstdlib>

// One figure in the line form that tools/bench.sh gathers into its table:
//   BENCH <name> <value> <unit> target <op> <target>
// name and unit are single words; op is one of <= < >= >.
inline void PrintBenchLine(const char* name, double value, const char* unit, const char* op, double target) {
    std::printf("BENCH %s %.4g %s target %s %g\n", name, value, unit, op, target);
}

// The machine's load average now: a busy machine spreads every figure, so each run says how busy it was.
inline void PrintLoadAverage(const char* program) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("%s: load average %.2f %.2f %.2f\n", program, load[0], load[1], load[2]);
}
