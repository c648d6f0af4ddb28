#ifndef TAVROLIN_TESTS_SCOPEDWORKDIR_H
#define TAVROLIN_TESTS_SCOPEDWORKDIR_H

#include <string>

// Runs the enclosed code in a fresh, empty temporary working directory, since
// the program reads and writes its files in the current directory. Restores
// the old directory and removes the temporary one on destruction.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a file inside the directory.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string previous_;
    std::string path_;
};

// Whole-file helpers for the tests' fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

#endif
