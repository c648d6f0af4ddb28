#include "core/settings/FileInFolder.h"

#include <wx/strconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "<base>", then "<base>2", "<base>3" and so on.
constexpr int kMaxNumber = 9999;

std::string NumberedName(const std::string& base, int number)
{
    return number == 1 ? base : base + std::to_string(number);
}

// Whether `name` is one of "<base>", "<base>2" ... "<base>9999".
bool IsNumberedName(const std::string& name, const std::string& base)
{
    if (name.compare(0, base.size(), base) != 0)
        return false;
    const std::string number = name.substr(base.size());
    if (number.empty())
        return true;
    if (number.size() > 4 || number[0] == '0' || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::atoi(number.c_str());
    return value >= 2 && value <= kMaxNumber;
}

// A path's folder as written in it ("dir/", or "" for the working folder),
// and the name in that folder.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The path the system gives for what the descriptor leads to; empty, with
// errno set, when it gives none.
std::string WhereItLies(int file)
{
    std::error_code error;
    const std::filesystem::path where = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file), error);
    errno = error ? error.value() : 0;
    return error ? std::string() : where.string();
}

bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

FileInFolder::~FileInFolder()
{
    if (folder_ >= 0)
        close(folder_);
}

int FileInFolder::Find(int file, const std::string& path)
{
    struct stat status {};
    if (fstat(file, &status) != 0)
        return errno;
    const auto [folder, name] = SplitPath(path);
    if (Take(folder, name, status) == 0) {
        shownFolder_ = folder;
        return 0;
    }
    // At the end of links: the system says where the file lies, and then the
    // links must still lead to it. A file moved since it was opened (another
    // program's save keeping it as a copy) is no longer the one the links lead
    // to; looked at the other way round, a move between the two looks would
    // pass the file's new name for the one the links lead to.
    const std::string where = WhereItLies(file);
    if (where.empty())
        return errno;
    const auto [whereFolder, whereName] = SplitPath(where);
    const int error = Take(whereFolder, whereName, status);
    if (error != 0)
        return error;
    struct stat reached {};
    if (stat(path.c_str(), &reached) != 0)
        return errno;
    if (!SameFile(reached, status))
        return ENOENT;
    shownFolder_ = whereFolder;
    return 0;
}

int FileInFolder::Take(const std::string& folder, const std::string& name, const struct stat& status)
{
    const int opened = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return errno;
    struct stat there {};
    int error = fstatat(opened, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (error == 0 && !SameFile(there, status))
        error = ENOENT;
    if (error != 0) {
        close(opened);
        return error;
    }
    folder_ = opened;
    name_ = name;
    return 0;
}

wxString FileInFolder::Shown(const std::string& name) const
{
    return wxString((shownFolder_ + name).c_str(), *wxConvFileName);
}

// Goes through the numbered names of `base` until `take` finds one free:
// `take` returns 0 when it has taken the name, EEXIST when the name is
// someone's already, or another error, which ends the search. Finding a name
// free and taking it are one step, so that nobody can take it in between.
// EEXIST when every name is taken.
template <typename TakeName>
int FileInFolder::TakeFreeName(const std::string& base, std::string& name, TakeName take)
{
    for (int number = 1; number <= kMaxNumber; ++number) {
        name = NumberedName(base, number);
        const int error = take(name);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

int FileInFolder::CreateNumbered(const std::string& base, mode_t mode, std::string& made) const
{
    int descriptor = -1;
    const int error = TakeFreeName(base, made, [&](const std::string& name) {
        descriptor = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return descriptor < 0 ? errno : 0;
    });
    errno = error;
    return descriptor;
}

int FileInFolder::MoveToNumbered(const std::string& from, const std::string& base, std::string& moved) const
{
    return TakeFreeName(base, moved, [&](const std::string& name) { return MoveWithoutReplacing(from, name); });
}

int FileInFolder::LinkToNumbered(const std::string& from, const std::string& base, std::string& linked) const
{
    return TakeFreeName(base, linked, [&](const std::string& name) {
        return linkat(folder_, from.c_str(), folder_, name.c_str(), 0) == 0 ? 0 : errno;
    });
}

nlink_t FileInFolder::CountNumbered(const std::string& base, const struct stat& status) const
{
    const int listing = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0)
            close(listing);
        return 0;
    }
    nlink_t count = 0;
    while (const dirent* entry = readdir(entries)) {
        struct stat named {};
        count += IsNumberedName(entry->d_name, base)
            && fstatat(folder_, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, status);
    }
    closedir(entries);
    return count;
}

// Where the file system knows no rename that refuses to replace, a hard link
// takes the new name, which fails just as well when the name is taken, before
// the old name goes.
int FileInFolder::MoveWithoutReplacing(const std::string& from, const std::string& to) const
{
    if (renameat2(folder_, from.c_str(), folder_, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (linkat(folder_, from.c_str(), folder_, to.c_str(), 0) != 0)
        return errno;
    if (unlinkat(folder_, from.c_str(), 0) == 0)
        return 0;
    const int error = errno;
    unlinkat(folder_, to.c_str(), 0);
    return error;
}

int FileInFolder::RenameOver(const std::string& from, const std::string& to) const
{
    return renameat(folder_, from.c_str(), folder_, to.c_str()) == 0 ? 0 : errno;
}

void FileInFolder::Remove(const std::string& name) const
{
    unlinkat(folder_, name.c_str(), 0);
}

void FileInFolder::Sync() const
{
    // A descriptor that only names the folder cannot be synced.
    const int readable = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return;
    fsync(readable);
    close(readable);
}
