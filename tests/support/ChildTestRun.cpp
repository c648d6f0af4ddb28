#include "support/ChildTestRun.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kChildMark[] = "TAVROLIN_TEST_CHILD";
const char kPreload[] = "LD_PRELOAD";
constexpr uid_t kNobody = 65534;
constexpr auto kEndPoll = std::chrono::milliseconds(20);

std::string CurrentTestName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

std::string ThisProgram()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool Names(const char* variable, const char* name)
{
    const size_t length = std::char_traits<char>::length(name);
    return std::char_traits<char>::compare(variable, name, length) == 0 && variable[length] == '=';
}

// This process's environment with the child's mark, which carries the text
// handed over, and the preload set.
std::vector<std::string> ChildEnvironment(const std::string& preload, const std::string& handedOver)
{
    std::vector<std::string> variables{std::string(kChildMark) + "=" + handedOver};
    if (!preload.empty())
        variables.push_back(std::string(kPreload) + "=" + preload);
    for (char** variable = environ; *variable; ++variable) {
        if (!Names(*variable, kChildMark) && !Names(*variable, kPreload))
            variables.push_back(*variable);
    }
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Becomes the user nobody for good. Only calls that are safe between fork
// and exec in a process with threads.
bool DropRoot()
{
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// Only calls that are safe between fork and exec in a process with threads.
[[noreturn]] void BecomeChild(const char* program, char* const* arguments, char* const* environment, int output,
                              bool dropRoot)
{
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // A folder that any user may enter: the test's own may be closed to nobody.
    if (chdir("/") != 0)
        _exit(126);
    if (dropRoot && !DropRoot())
        _exit(126);
    execve(program, arguments, environment);
    _exit(127);
}

// The child's exit status once it ended; false when the deadline came first,
// and the child is then killed.
bool AwaitEnd(pid_t child, Clock::time_point deadline, int& status)
{
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(kEndPoll);
    }
    return true;
}

std::string ReadAll(int file)
{
    std::string text;
    char chunk[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t got; (got = read(file, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

} // namespace

bool ChildTestRun::InChild()
{
    return std::getenv(kChildMark) != nullptr;
}

bool ChildTestRun::CanRunAsOrdinaryUser()
{
    if (geteuid() != 0)
        return true;
    const pid_t child = fork();
    if (child == 0)
        _exit(DropRoot() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ChildTestRun::HandedOver()
{
    const char* text = std::getenv(kChildMark);
    return text ? text : "";
}

testing::AssertionResult ChildTestRun::Run(const Options& options)
{
    const std::string test = CurrentTestName();
    const std::string program = ThisProgram();
    std::vector<std::string> argumentTexts{program, "--gtest_filter=" + test};
    std::vector<std::string> environmentTexts = ChildEnvironment(options.preload, options.handedOver);
    const std::vector<char*> arguments = Pointers(argumentTexts);
    const std::vector<char*> environment = Pointers(environmentTexts);
    char outputPath[] = "/tmp/tavrolin-child-XXXXXX";
    const int output = mkostemp(outputPath, O_CLOEXEC);
    if (output < 0)
        return testing::AssertionFailure() << "no file for the child's output";
    unlink(outputPath);

    const bool dropRoot = options.asOrdinaryUser && geteuid() == 0;
    const pid_t child = fork();
    if (child == 0)
        BecomeChild(program.c_str(), arguments.data(), environment.data(), output, dropRoot);
    int status = 0;
    const bool ended = child > 0 && AwaitEnd(child, Clock::now() + options.deadline, status);
    const std::string printed = ReadAll(output);
    close(output);
    if (child < 0)
        return testing::AssertionFailure() << "no child process";
    if (!ended)
        return testing::AssertionFailure() << "the child did not end within " << options.deadline.count()
                                           << " s:\n"
                                           << printed;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << "the child failed:\n" << printed;
    if (printed.find("[  SKIPPED ] " + test + " (") != std::string::npos) {
        // GTEST_SKIP returns from where it stands: a function of its own
        // skips the running test and lets this one go on.
        [&] { GTEST_SKIP() << "skipped in the child:\n" << printed; }();
        return testing::AssertionSuccess();
    }
    if (printed.find("[       OK ] " + test + " (") == std::string::npos)
        return testing::AssertionFailure() << "the test did not pass in the child:\n" << printed;
    return testing::AssertionSuccess();
}
