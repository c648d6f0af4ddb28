// A library preloaded into a test program (LD_PRELOAD) that plays a file
// system on which a file has one name only, as on FAT: a second name (a hard
// link) is refused with EPERM, whatever the file.
#include <cerrno>

extern "C" int link(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int)
{
    errno = EPERM;
    return -1;
}
