#ifndef TAVROLIN_TESTS_TOOLKITBENCHMARKS_H
#define TAVROLIN_TESTS_TOOLKITBENCHMARKS_H

#include "gui/GuiTestApp.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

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

// Waits until the display server has carried out everything asked of it so
// far, so that a figure includes putting the picture on screen and not only
// handing it over. The toolkit's display library is already loaded; it is
// looked up at run time because its headers are not needed otherwise.
inline void WaitForScreen()
{
    using DefaultDisplay = void* (*)();
    using SyncDisplay = void (*)(void*);
    static const auto defaultDisplay = reinterpret_cast<DefaultDisplay>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static const auto syncDisplay = reinterpret_cast<SyncDisplay>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
    if (defaultDisplay && syncDisplay)
        syncDisplay(defaultDisplay());
}

#endif
