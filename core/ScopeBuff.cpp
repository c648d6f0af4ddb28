/*
 * Sets current to 0 on construction and saves the settings on destruction.
 */
#include "core/ScopeBuff.h"

#include "core/SettingsFile.h"

ScopeBuff::ScopeBuff() : current(0) {}

ScopeBuff::~ScopeBuff()
{
    SaveSettings(*this);
}
