/*
 * Starts and closes the program through AppFixture and checks the shown window's title, then the
 * app's closing flag and a null model pointer after closing.
 */
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

TEST(Startup, MainWindowOpensAndClosesCleanly)
{
    AppFixture fixture;
    fixture.StartProgram();
    wxWindow* top = wxGetApp().GetTopWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsShown());
    EXPECT_EQ(static_cast<wxFrame*>(top)->GetTitle(), "Tavrolin AVR 2.03");
    fixture.CloseProgram();
    EXPECT_TRUE(wxGetApp().closing);
    EXPECT_EQ(wxGetApp().scopeBuff, nullptr);
}
