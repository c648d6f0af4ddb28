#include "core/app/ProcessStart.h"

#include <csignal>

void SetUpProcess()
{
    // A write past a file size limit (ulimit -f) would end the program with
    // SIGXFSZ at exit, where it saves its settings, and leave the file it was
    // writing cut short. Ignored, the write fails with EFBIG, which the save
    // reports as it reports a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}
