// tavrolin-simdevice: a simulated logic-analyser device for trying Tavrolin
// without hardware. Prints the device path and serves until stopped (Ctrl-C).
#include "sim/SimDevice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pthread.h>
#include <set>
#include <string>

namespace {

// Sent to stderr when parsing fails, so the device path printed on stdout stays the only normal
// output.
void Usage()
{
    std::fprintf(stderr,
                 "usage: tavrolin-simdevice [--com N] [--link-folder DIR] [--samples N] [--capture-ms N]\n"
                 "                          [--data-head HEX] [--no-pacing] [--silent] [--never-end]\n"
                 "                          [--cut-reply KIND]...\n"
                 "  --com N            link DIR/COM<N> to the device, so that the port \"COM<N>:\" opens it\n"
                 "  --link-folder DIR  folder of the link (default: ~/.tavrolin)\n"
                 "  --samples N        bytes a capture holds (default 4096, at most 65535)\n"
                 "  --capture-ms N     time from accepting a capture to its end (default 20)\n"
                 "  --data-head HEX    bytes 3-7 of every data reply, 10 hex digits (default: the request's)\n"
                 "  --no-pacing        send at once instead of at the line's baud rate\n"
                 "  --silent           answer nothing\n"
                 "  --never-end        accept captures but never report their end\n"
                 "  --cut-reply KIND   send every reply of this kind one byte short at its end, the length\n"
                 "                     field saying so; KIND: check, accepted, ended or condition\n");
}

// Accepts only a whole decimal number from 0 to 1000000 with nothing after it: "", "12x" and "-3"
// all fail, because strtol leaves end at text when there are no digits and at the first stray
// character otherwise. The upper bound keeps the later cast to int in range.
bool ReadNumber(const char* text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 1000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Five bytes as ten hex digits.
bool ReadHead(const std::string& text, SimDevice::Bytes& head)
{
    constexpr std::size_t kHeadBytes = 5;
    // Exactly ten hex digits are needed. Each pair at offsets 0, 2, 4, 6 and 8 becomes one byte,
    // so "0a0b0c0d0e" gives five bytes. Clearing first makes a repeated --data-head replace the
    // earlier value instead of growing it.
    if (text.size() != 2 * kHeadBytes || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    head.clear();
    for (std::size_t at = 0; at < text.size(); at += 2)
        head.push_back(static_cast<unsigned char>(std::stoul(text.substr(at, 2), nullptr, 16)));
    return true;
}

bool ReadReplyKind(const std::string& text, std::set<SimDevice::ReplyKind>& kinds)
{
    using Kind = SimDevice::ReplyKind;
    static const std::map<std::string, Kind> kNames = {
        {"check", Kind::CheckAnswer},
        {"accepted", Kind::CaptureAccepted},
        {"ended", Kind::CaptureEnded},
        {"condition", Kind::Condition},
    };
    // An unknown kind fails the whole parse. Kinds go into a set, so several --cut-reply options
    // add up and a repeated kind changes nothing.
    const auto found = kNames.find(text);
    if (found == kNames.end())
        return false;
    kinds.insert(found->second);
    return true;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // Without HOME the folder is taken relative to the working directory.
    return home ? std::string(home) + "/.tavrolin" : std::string(".tavrolin");
}

struct Options {
    SimDevice::Behaviour behaviour;
    int com = 0;
    std::string folder = HomeFolder();
};

bool ReadNumberOption(const std::string& option, const char* value, Options& options)
{
    int number = 0;
    if (!ReadNumber(value, number))
        return false;
    // --com 0 is refused, so com stays 0 and means that no link is made. --samples stops at
    // 0xFFFF. Any name not matched here, known elsewhere or not, falls to the last else and fails.
    if (option == "--com" && number > 0)
        options.com = number;
    else if (option == "--samples" && number <= 0xFFFF)
        options.behaviour.sampleBytes = static_cast<unsigned>(number);
    else if (option == "--capture-ms")
        options.behaviour.captureMs = number;
    else
        return false;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    SimDevice::Behaviour& behaviour = options.behaviour;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Flags that take no value are checked first. Every later branch reads argv[++i], so an
        // option needing a value that comes last, or an unknown name in last place, fails here.
        if (option == "--no-pacing")
            behaviour.paced = false;
        else if (option == "--silent")
            behaviour.silent = true;
        else if (option == "--never-end")
            behaviour.neverEnd = true;
        else if (i + 1 == argc)
            return false;
        else if (option == "--link-folder")
            options.folder = argv[++i];
        else if (option == "--data-head") {
            if (!ReadHead(argv[++i], behaviour.dataReplyHead))
                return false;
        } else if (option == "--cut-reply") {
            if (!ReadReplyKind(argv[++i], behaviour.cutReplies))
                return false;
        } else if (!ReadNumberOption(option, argv[++i], options))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        // Exit code 2 for bad usage, kept apart from 1 for a link that could not be made.
        return 2;
    }

    // Block the stop signals before the serving thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimDevice device(options.behaviour);
    std::printf("device: %s\n", device.DevicePath().c_str());
    if (options.com > 0) {
        const std::string link = options.folder + "/COM" + std::to_string(options.com);
        // The link path printed in the messages is built here from the same folder and number that
        // are handed to LinkAs.
        if (!device.LinkAs(options.folder, options.com)) {
            std::fprintf(stderr, "cannot create the link %s\n", link.c_str());
            return 1;
        }
        std::printf("link: %s -> %s (port \"COM%d:\")\n", link.c_str(), device.DevicePath().c_str(),
                    options.com);
    }
    std::printf("serving; stop with Ctrl-C\n");
    // Flushed so that a caller reading stdout through a pipe gets the path and link before the
    // process blocks.
    std::fflush(stdout);
    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives. Returning then destroys the
    // device.
    sigwait(&stopSignals, &received);
    return 0;
}
