#include "gui/GuiTestApp.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

// A toolkit assert would open a modal dialog and hang an unattended run.
void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

bool OnlyListing()
{
    return testing::GTEST_FLAG(list_tests);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListing()) // test discovery runs without a display
        return RUN_ALL_TESTS();

    wxSetAssertHandler(FailOnWxAssert);
    if (!StartToolkit(argc, argv))
        return 2;
    const int result = RUN_ALL_TESTS();
    StopToolkit();
    return result;
}
