/*
 * Replaces the program's start-up with image-handler set-up, so that tests build only what they
 * need. AppFixture gives each test a fresh ScopeBuff. On teardown it closes a started program,
 * destroys every top-level window, signals the receive thread through the closing flag and frees
 * the model. StartProgram and CloseProgram call the real TavrolinApp start-up and exit, while Pump
 * drives the event loop in between.
 */
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"

#include <cstdio>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/window.h>

bool GuiTestApp::OnInit()
{
    closing = false;
    TakeLargeBlocksFromTheSystem(); // as the program's start-up does, whatever test runs first
    wxInitAllImageHandlers();
    return true;
}

int GuiTestApp::OnExit()
{
    return TavrolinApp::OnExit();
}

AppFixture::AppFixture()
{
    TavrolinApp& app = wxGetApp();
    app.closing = false;
    delete app.scopeBuff;
    app.scopeBuff = new ScopeBuff;
}

AppFixture::~AppFixture()
{
    // Close(true) cannot be vetoed. The pump lets the close handlers run before the windows are
    // destroyed.
    if (programRunning) {
        if (wxWindow* top = wxGetApp().GetTopWindow())
            top->Close(true);
        Pump();
    }
    for (wxWindow* window : wxTopLevelWindows)
        window->Destroy();
    // Destroy only schedules deletion of a top-level window; pumping lets the toolkit actually
    // delete it.
    Pump();
    TavrolinApp& app = wxGetApp();
    // A started program's receive thread ends on the closing flag, as at exit;
    // left running it would outlive the toolkit.
    if (app.commMsg && !app.closing) {
        app.closing = true;
        // Gives the thread 100 ms to see the flag.
        wxThread::Sleep(100);
    }
    app.commMsg = nullptr; // the detached thread object deleted itself
    delete app.scopeBuff; // writes into the fixture's directory, removed next
    app.scopeBuff = nullptr;
}

void AppFixture::StartProgram()
{
    TavrolinApp& app = wxGetApp();
    delete app.scopeBuff;
    app.scopeBuff = nullptr;
    // The qualified call skips GuiTestApp's override and runs the real start-up.
    app.TavrolinApp::OnInit();
    programRunning = true;
    Pump();
}

void AppFixture::CloseProgram(int closeEvents)
{
    TavrolinApp& app = wxGetApp();
    if (wxWindow* top = app.GetTopWindow()) {
        // Close without force, so each event goes through the window's normal close handling.
        for (int event = 0; event < closeEvents; ++event)
            top->Close();
    }
    Pump();
    programRunning = false;
    app.TavrolinApp::OnExit();
}

void AppFixture::Pump(int milliseconds)
{
    wxStopWatch watch;
    // The do-while runs at least once, so Pump(0) drains pending events exactly once. Pump(150)
    // repeats with 5 ms sleeps, which gives at most about 30 passes.
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->Yield(true);
        if (milliseconds > 0)
            wxMilliSleep(5);
    } while (watch.Time() < milliseconds);
}

bool StartToolkit(int& argc, char** argv)
{
    wxApp::SetInstance(new GuiTestApp);
    // wxEntryStart sets the toolkit up without a main loop; CallOnInit then runs
    // GuiTestApp::OnInit.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return false;
    }
    // SetActiveTarget returns the previous log target, which is deleted here.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
}

void StopToolkit()
{
    wxTheApp->OnExit();
    wxEntryCleanup();
}
