/*
 * Starts on setting 0; destroying the model saves all eight settings.
 */
#include "core/capture/ScopeBuff.h"

#include "core/settings/SettingsFile.h"

ScopeBuff::ScopeBuff() : current(0) {}

ScopeBuff::~ScopeBuff()
{
    SaveSettings(*this);
}
