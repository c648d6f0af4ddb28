// The built program in a process of its own, started and closed as the user
// does: in a working directory with its icon beside it, closed through its
// window's close box.
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only against hanging: a sanitizer build on a busy machine starts in seconds.
constexpr auto kStartDeadline = std::chrono::seconds(60);
constexpr auto kCloseDeadline = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

const char kMainWindowTitle[] = "Tavrolin AVR 2.03";

bool PollUntil(Clock::duration deadline, const std::function<bool()>& done)
{
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// The program with its standard output and error both going to one file, as
// both go to the terminal it is started from.
class ProgramProcess {
public:
    explicit ProgramProcess(const std::string& outputPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        char* argv[] = {const_cast<char*>(TAVROLIN_PROGRAM), nullptr};
        if (posix_spawn(&pid_, TAVROLIN_PROGRAM, &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // A program left running by a failed check does not outlive the test.
    ~ProgramProcess()
    {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    bool Running()
    {
        if (!ended_ && Started() && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return Started() && !ended_;
    }

    bool EndedNormally() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The test's own connection to the display. The starting program's windows
// come and go while the test looks at them, and one gone in between is no fault;
// the toolkit's error handler, which would end the tests for it, waits meanwhile.
class DisplayConnection {
public:
    DisplayConnection() : previousHandler_(XSetErrorHandler(IgnoreError)), display_(XOpenDisplay(nullptr)) {}

    ~DisplayConnection()
    {
        if (display_)
            XCloseDisplay(display_);
        XSetErrorHandler(previousHandler_);
    }

    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    Display* get() const { return display_; }

private:
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    XErrorHandler previousHandler_;
    Display* display_;
};

// The program's top-level window with this title once the display shows it; None before.
Window ShownWindow(Display* display, const char* title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == title)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// What the close box does: the window manager's request to close the window.
void AskToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// GTK, GDK and the desktop's message and accessibility buses report on their
// own in GLib's form, "(program:pid): Gtk-WARNING **: ..."; the program's own
// messages, and the toolkit's debug notes, come in the toolkit's log form,
// "hh:mm:ss: Debug: ...".
bool IsDisplayEnvironmentNote(const std::string& line)
{
    static const std::regex note(R"(^(\*\* )?(\([^)]*\): )?)"
                                 R"(((Gtk|Gdk|GLib-GIO|dbind|atk-bridge)-(WARNING|Message)|WARNING \*\*: .*AT-SPI:).*)");
    return std::regex_match(line, note);
}

} // namespace

TEST(QuietStart, ProgramPrintsNothingOfItsOwnFromStartToClose)
{
    ScopedWorkDir workDir;
    WriteFileBytes(workDir.File("Tavlin.ico"), ReadFileBytes(TAVROLIN_SOURCE_DIR "/resources/Tavlin.ico"));
    const std::string outputPath = workDir.File("terminal.txt");
    const DisplayConnection display;
    ASSERT_NE(display.get(), nullptr);

    ProgramProcess program(outputPath);
    ASSERT_TRUE(program.Started());
    Window window = None;
    PollUntil(kStartDeadline, [&] {
        window = ShownWindow(display.get(), kMainWindowTitle);
        return window != None || !program.Running();
    });
    ASSERT_NE(window, None) << "the main window never showed:\n" << ReadFileBytes(outputPath);
    AskToClose(display.get(), window);
    ASSERT_TRUE(PollUntil(kCloseDeadline, [&] { return !program.Running(); })) << "the program did not end";
    EXPECT_TRUE(program.EndedNormally());

    std::istringstream printed(ReadFileBytes(outputPath));
    for (std::string line; std::getline(printed, line);)
        EXPECT_TRUE(line.empty() || IsDisplayEnvironmentNote(line)) << line;
}
