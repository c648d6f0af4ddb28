#include "core/app/ProcessStart.h"
#include "core/app/TavrolinApp.h"

// The application object and its factory live in the UI library; handing the
// factory to the toolkit here is what keeps them in the program.
int main(int argc, char** argv)
{
    SetUpProcess();
    wxApp::SetInitializerFunction(wxCreateApp);
    return wxEntry(argc, argv);
}
