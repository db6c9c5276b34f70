#pragma once

#include <cstdio>

// One figure in the line form that tools/bench.sh gathers into its table:
//   BENCH <name> <value> <unit> target <op> <target>
// name and unit are single words; op is one of <= < >= >.
inline void PrintBenchLine(const char* name, double value, const char* unit, const char* op, double target) {
    std::printf("BENCH %s %.4g %s target %s %g\n", name, value, unit, op, target);
}
