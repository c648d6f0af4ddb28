// A library preloaded into a test program (LD_PRELOAD) that plays a file
// system on which no room can be taken for a file beforehand, as on some
// network file systems: fallocate fails with EOPNOTSUPP, whatever the file.
#include <cerrno>
#include <sys/types.h>

extern "C" int fallocate(int, int, off_t, off_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

extern "C" int fallocate64(int file, int mode, off_t offset, off_t length)
{
    return fallocate(file, mode, offset, length);
}
