#ifndef TAVROLIN_CORE_CAPTURE_SCOPEBUFF_H
#define TAVROLIN_CORE_CAPTURE_SCOPEBUFF_H

#include "core/capture/ScopeDrawParam.h"

// The capture model: eight settings, one of them current. Lives on the GUI
// thread; destroying it writes the settings file.
class ScopeBuff {
public:
    static constexpr int kSettings = 8;

    ScopeBuff();
    ~ScopeBuff();
    ScopeBuff(const ScopeBuff&) = delete;
    ScopeBuff& operator=(const ScopeBuff&) = delete;

    ScopeDrawParam& Current() { return params[current]; }

    int current;
    ScopeDrawParam params[kSettings];
};

#endif
