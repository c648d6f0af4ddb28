#ifndef TAVROLIN_TESTS_TOOLKITBENCHMARKS_H
#define TAVROLIN_TESTS_TOOLKITBENCHMARKS_H

#include "gui/GuiTestApp.h"

#include <benchmark/benchmark.h>

// Runs the registered benchmarks inside a started toolkit, for benchmarks of windows.
inline int RunBenchmarksWithToolkit(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!StartToolkit(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopToolkit();
    return 0;
}

#endif
