#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <memory>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx; // base library only: these tests need no display
    // Destroying a model writes the settings file; keep that out of the source tree.
    auto workDir = std::make_unique<ScopedWorkDir>();
    return RUN_ALL_TESTS();
}
