#ifndef TAVROLIN_CORE_APP_PROCESSSTART_H
#define TAVROLIN_CORE_APP_PROCESSSTART_H

// What the process sets for itself before anything else runs. Display-free,
// so that a test that runs a part of the program in a process of its own sets
// the process up as the program does.
void SetUpProcess();

#endif
