/*
 * Acts as a global event filter while it lives: on each dialog's init event it counts the dialog,
 * then queues inspection and EndModal(code) to run once the modal loop turns.
 */
#include "gui/ModalWatch.h"

ModalWatch::ModalWatch(int code, std::function<void(wxDialog&)> inspect) : code(code), inspect(std::move(inspect))
{
    wxEvtHandler::AddFilter(this);
}

ModalWatch::~ModalWatch()
{
    wxEvtHandler::RemoveFilter(this);
}

int ModalWatch::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() != wxEVT_INIT_DIALOG)
        return Event_Skip;
    auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog);
    // A dialog without a parent is not counted or ended.
    if (!dialog || dialog->GetParent() == nullptr)
        return Event_Skip;
    ++opened;
    dialog->CallAfter([this, dialog] {
        if (inspect)
            inspect(*dialog);
        dialog->EndModal(code);
    });
    return Event_Skip;
}
