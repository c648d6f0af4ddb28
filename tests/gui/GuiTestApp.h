#ifndef TAVROLIN_TESTS_GUITESTAPP_H
#define TAVROLIN_TESTS_GUITESTAPP_H

#include "core/app/TavrolinApp.h"
#include "support/ScopedWorkDir.h"

#include <memory>

// The program's application object without its start-up: each test builds the
// parts it needs (or the whole program through StartProgram).
class GuiTestApp : public TavrolinApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

// Starts the toolkit with a GuiTestApp, toolkit errors going to stderr so that
// no message box waits for an unattended run; false (with a message) when it
// cannot start, e.g. without a display.
bool StartToolkit(int& argc, char** argv);
void StopToolkit();

// Fixture for window tests: a fresh working directory and a fresh capture
// model reached through wxGetApp(), as the program's windows expect.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    // Runs the real start-up (settings, main window) in the fixture's directory.
    // A program still running when the fixture goes is closed as a user would,
    // so that no port command or receive thread of it outlives the test.
    void StartProgram();
    // Closes the main window as a user would and runs the real exit. A double
    // click on the close box or a held Alt+F4 sends more than one close event
    // before the window is gone.
    void CloseProgram(int closeEvents = 1);
    // Lets the event loop run for about this long.
    static void Pump(int milliseconds = 0);

    ScopedWorkDir workDir;

private:
    bool programRunning = false;
};

#endif
