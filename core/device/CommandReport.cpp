#include "core/device/CommandReport.h"

wxDEFINE_EVENT(EVT_COMMAND_REPORT, CommandReport);

CommandReport::CommandReport(Kind kind) : wxEvent(wxID_ANY, EVT_COMMAND_REPORT), kind(kind) {}

// wxString may share its characters between copies; a report crosses threads,
// so its text is copied character by character.
CommandReport::CommandReport(const CommandReport& other)
    : wxEvent(other), kind(other.kind), text(other.text.Clone()), range(other.range), value(other.value),
      setting(other.setting), samples(other.samples), periodNs(other.periodNs), canvas(other.canvas)
{
}

wxEvent* CommandReport::Clone() const
{
    return new CommandReport(*this);
}
