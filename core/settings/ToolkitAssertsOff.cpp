/*
 * Swaps in a null assert handler and puts the previous one back on destruction.
 */
#include "core/settings/ToolkitAssertsOff.h"

ToolkitAssertsOff::ToolkitAssertsOff() : previous_(wxSetAssertHandler(nullptr)) {}

ToolkitAssertsOff::~ToolkitAssertsOff()
{
    wxSetAssertHandler(previous_);
}
