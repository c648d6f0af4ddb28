/*
 * Gives each test a fresh temporary working directory for its lifetime, and reads or writes whole
 * files as raw bytes. The constructor records the current directory before creating and entering
 * the new one; the destructor goes back there and deletes the tree, ignoring errors so that it
 * never throws.
 */
#include "support/ScopedWorkDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

ScopedWorkDir::ScopedWorkDir() : previous_(fs::current_path().string())
{
    std::string pattern = (fs::temp_directory_path() / "tavrolin-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so pattern must be a writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
