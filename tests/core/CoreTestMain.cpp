#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <memory>

namespace {

// The toolkit sets up its per-thread bookkeeping, a function-local static
// included, in the first thread of its own that runs. ThreadSanitizer cannot
// see the guard of that static inside the uninstrumented library and reports
// a race between the first two such threads that run at once. One thread run
// and joined before the tests makes the order visible to it.
class BookkeepingThread : public wxThread {
public:
    BookkeepingThread() : wxThread(wxTHREAD_JOINABLE) {}

private:
    ExitCode Entry() override { return nullptr; }
};

void SetUpToolkitThreads()
{
    BookkeepingThread thread;
    if (thread.Create() == wxTHREAD_NO_ERROR && thread.Run() == wxTHREAD_NO_ERROR)
        thread.Wait();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx; // base library only: these tests need no display
    SetUpToolkitThreads();
    // Destroying a model writes the settings file; keep that out of the source tree.
    auto workDir = std::make_unique<ScopedWorkDir>();
    return RUN_ALL_TESTS();
}
