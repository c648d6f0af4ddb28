#ifndef TAVROLIN_CORE_DEVICE_COMMANDDIALOG_H
#define TAVROLIN_CORE_DEVICE_COMMANDDIALOG_H

#include <wx/string.h>

#include <cstdint>

class wxEvtHandler;

// The window that starts port commands, as the port object and the command
// thread see it: the capture dialog. Core code knows it only through this, so
// that the core builds and is tested without any window.
class CommandDialog {
public:
    static constexpr int kChannels = 8;

    // Where the command's reports are posted; taken on the GUI thread when the
    // command is made, so that the command thread never calls the dialog.
    virtual wxEvtHandler* ReportHandler() = 0;
    // The channel rows as masks (bit n for channel n+1) and the eight notes.
    virtual void ReadChannels(std::uint8_t& bitMask, std::uint8_t& triggerMask, std::uint8_t& triggerPattern,
                              wxString (&notes)[kChannels]) const = 0;
    virtual int GetSamplingPeriod() const = 0;

protected:
    ~CommandDialog() = default;
};

#endif
