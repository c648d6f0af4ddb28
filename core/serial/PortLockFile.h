#ifndef TAVROLIN_CORE_SERIAL_PORTLOCKFILE_H
#define TAVROLIN_CORE_SERIAL_PORTLOCKFILE_H

#include <string>

// The mark by which programs on Linux share a serial port: a file in the lock
// folder named "LCK.." and the device's path below /dev, each "/" turned into
// "_" ("LCK..ttyUSB0", "LCK..pts_1"), naming the holder's process. Ours holds
// the id as ten characters and a newline; from others we read the leading
// decimal id whatever text follows it, and the old binary form of four bytes.
// A file is stale when the id names no live process (a thread's id names
// none) or names this very process (a crashed earlier run whose id came round
// again), or when it is empty and no longer fresh: an empty file that came to
// stand at the name less than a second ago is taken for a lock that its maker
// is still writing.
class PortLockFile {
public:
    enum class Outcome {
        Taken,      // the file is ours until Release
        Held,       // a live process holds the port, or a fresh lock is being written
        StaleKept,  // a stale file that this user may not replace stands at the name: no mark is made
        Unreadable, // a file whose holder we cannot read stands at the name: no mark is made
        NotTaken,   // the folder takes no file: no mark is made
    };

    PortLockFile() = default;
    ~PortLockFile();
    PortLockFile(const PortLockFile&) = delete;
    PortLockFile& operator=(const PortLockFile&) = delete;

    // Where the lock file of the device at `devicePath` (as the system names
    // it, links followed) stands in `folder`.
    static std::string PathFor(const std::string& folder, const std::string& devicePath);
    // The live process that the lock file of `devicePath` in `folder` names;
    // 0 when there is none.
    static long LiveHolder(const std::string& folder, const std::string& devicePath);
    // Makes the lock file this process's, replacing a stale one in one step,
    // and only while it is still the file that was judged; a file put there
    // meanwhile is left in place and judged in its turn.
    // `named` is the process that the file at the name names: the live holder
    // when Held, the stale one when StaleKept; 0 when it names none.
    Outcome Take(const std::string& folder, const std::string& devicePath, long& named);
    // Removes the file taken, if it still names this process.
    void Release();

private:
    std::string path; // of the file taken; empty when none
};

#endif
