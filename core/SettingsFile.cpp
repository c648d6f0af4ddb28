#include "core/SettingsFile.h"

#include "core/ScopeBuff.h"

// Interim: filled in with the real file format.
void LoadSettings(ScopeBuff&) {}
void SaveSettings(const ScopeBuff&) {}
