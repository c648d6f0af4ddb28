/*
 * Checks that the program reads Tavrolin.ini when it starts and writes it back when it closes. The
 * file's values, its comment and its CRLF line ends must survive, and sections Setting0 to
 * Setting7 must all be present afterwards.
 */
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"

#include <gtest/gtest.h>

#include <string>

TEST(SettingsAtStartup, ProgramLoadsTheFileAndWritesItBackAtExit)
{
    AppFixture fixture;
    delete wxGetApp().scopeBuff; // the fixture's model would save over the file below
    wxGetApp().scopeBuff = nullptr;
    const std::string old = "[Setting2]\r\nDescription=from the file\r\n; a comment\r\n";
    WriteFileBytes("Tavrolin.ini", old);

    fixture.StartProgram();
    EXPECT_EQ(wxGetApp().scopeBuff->params[2].Description, "from the file");
    fixture.CloseProgram();

    const std::string ini = ReadFileBytes("Tavrolin.ini");
    // Setting2's two lines must still begin the file.
    EXPECT_EQ(ini.find("[Setting2]\r\nDescription=from the file\r\n"), 0u);
    EXPECT_NE(ini.find("\r\n; a comment\r\n"), std::string::npos);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(ini.find("[Setting" + std::to_string(i) + "]\r\n"), std::string::npos) << i;
}
