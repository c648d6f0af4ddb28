#ifndef TAVROLIN_CORE_SETTINGS_FILELOCK_H
#define TAVROLIN_CORE_SETTINGS_FILELOCK_H

// An advisory lock (flock) on an open file, held while this lives: shared
// among readers, or exclusive for one writer. It is waited for a while only,
// never for good: another program may keep the file locked for as long as
// it likes (one stopped in the middle of its save).
class FileLock {
public:
    // `exclusive` for writing, else shared for reading; waits up to
    // `waitMs` milliseconds for the other holders to let go.
    FileLock(int file, bool exclusive, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Another program held the file locked for the whole wait. Where the
    // file cannot be locked at all (a file system without such locks), it is
    // neither held nor kept locked: nobody else can lock it either.
    bool KeptLocked() const { return keptLocked_; }

private:
    int file_ = -1; // while held
    bool keptLocked_ = false;
};

#endif
