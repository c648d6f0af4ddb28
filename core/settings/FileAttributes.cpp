#include "core/settings/FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Gets bytes whose size the system tells first (`get` without room, as the
// attribute calls do) and which may grow before they are got.
template <typename Get>
bool GetSized(std::vector<char>& bytes, Get get)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size <= 0) {
            bytes.clear();
            return size == 0;
        }
        bytes.resize(static_cast<std::size_t>(size));
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The names of the file's extended attributes; none where its file system
// keeps no such attributes. False when they cannot be listed.
bool AttributeNames(int file, std::vector<std::string>& names)
{
    names.clear();
    std::vector<char> list;
    if (!GetSized(list, [&](char* room, std::size_t size) { return flistxattr(file, room, size); }))
        return errno == ENOTSUP;
    for (auto name = list.begin(); name != list.end();) {
        const auto end = std::find(name, list.end(), '\0');
        names.emplace_back(name, end);
        name = end == list.end() ? end : end + 1;
    }
    return true;
}

bool CopyAttribute(int from, int to, const std::string& name)
{
    std::vector<char> value;
    return GetSized(value, [&](char* room, std::size_t size) { return fgetxattr(from, name.c_str(), room, size); })
        && fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
}

// A new file may have got attributes of its own, an access-control list from
// its folder's default list among them, which would let others in.
bool CopyAttributes(int from, int to)
{
    std::vector<std::string> wanted, present;
    if (!AttributeNames(from, wanted) || !AttributeNames(to, present))
        return false;
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& name) { return CopyAttribute(from, to, name); });
}

} // namespace

bool CarryOverAttributes(int from, int to)
{
    struct stat status {};
    // The permission bits come last: they agree with the access-control list
    // that the attributes bring, and a change of owner would clear the
    // set-user-ID bit.
    return fstat(from, &status) == 0 && fchown(to, status.st_uid, status.st_gid) == 0 && CopyAttributes(from, to)
        && fchmod(to, status.st_mode & 07777) == 0;
}
