#ifndef TAVROLIN_CORE_PORTLOCKFILE_H
#define TAVROLIN_CORE_PORTLOCKFILE_H

#include <string>

// The mark by which programs on Linux share a serial port: a file in the lock
// folder named "LCK.." and the device file's base name ("LCK..ttyUSB0"),
// holding the holder's process id as ten characters and a newline. A file
// whose process is gone marks nothing.
class PortLockFile {
public:
    enum class Outcome {
        Taken,    // the file is ours until Release
        Held,     // a live process holds the port
        NotTaken, // the folder takes no file, or holds one we cannot read: no mark is made
    };

    PortLockFile() = default;
    ~PortLockFile();
    PortLockFile(const PortLockFile&) = delete;
    PortLockFile& operator=(const PortLockFile&) = delete;

    // The live process that the lock file of `deviceName` in `folder` names;
    // 0 when there is none.
    static long LiveHolder(const std::string& folder, const std::string& deviceName);
    // Makes the lock file this process's, replacing a file whose process is
    // gone. `holder` is the live process when Held (0 if it could not be read).
    Outcome Take(const std::string& folder, const std::string& deviceName, long& holder);
    // Removes the file taken, if it still names this process.
    void Release();

private:
    std::string path; // of the file taken; empty when none
};

#endif
