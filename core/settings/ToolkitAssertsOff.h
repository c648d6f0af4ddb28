#ifndef TAVROLIN_CORE_SETTINGS_TOOLKITASSERTSOFF_H
#define TAVROLIN_CORE_SETTINGS_TOOLKITASSERTSOFF_H

#include <wx/debug.h>

// Turns the toolkit's asserts off for the scope of the object. The INI
// configuration object asserts on some malformed lines (an empty key name, a
// group header met twice): in a settings file edited by hand those are bad
// input, which must not open an assert dialog.
class ToolkitAssertsOff {
public:
    ToolkitAssertsOff();
    ~ToolkitAssertsOff();
    ToolkitAssertsOff(const ToolkitAssertsOff&) = delete;
    ToolkitAssertsOff& operator=(const ToolkitAssertsOff&) = delete;

private:
    wxAssertHandler_t previous_;
};

#endif
