#include "gui/ControlAccess.h"
#include "gui/MainWindowFixture.h"

#include "core/ScopeBuff.h"
#include "dialogs/BitNoteDlg.h"
#include "dialogs/CaptureSetting.h"
#include "view/ScopeCanvas.h"

#include <wx/stattext.h>

#include <functional>

namespace {

// Typed in the middle of a text: each key must add to what is there, at the
// insertion point, whatever the field does when it changes.
const wxString kBefore = "abcd";
constexpr int kInsertAt = 2;
const wxString kTyped = "DATA0";
const wxString kAfter = "abDATA0cd";

// Every editable field of the program, typed into as the user types.
class Typing : public MainWindowFixture {
protected:
    CaptureSetting* OpenCaptureDialog()
    {
        Setting().Description = kBefore;
        Setting().bitNote[0] = kBefore;
        Setting().bitNote[7] = kBefore;
        Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1"));
        return Focused(ChildOfPanel<CaptureSetting>());
    }

    // A window manager gives a newly shown window the keyboard; there is none
    // under the test display.
    template <typename Window>
    static Window* Focused(Window* window)
    {
        AppFixture::Pump(100);
        if (window)
            window->Raise();
        AppFixture::Pump(100);
        return window;
    }

    wxString MainPanelNote(int channel)
    {
        return FindControl<wxTextCtrl>(Canvas(), wxString::Format("ID_BIT%d_NOTE", channel))->GetValue();
    }
};

TEST_F(Typing, CaptureDialogNotesTakeEveryKey)
{
    CaptureSetting* dialog = OpenCaptureDialog();
    ASSERT_NE(dialog, nullptr);
    for (int channel : {1, 8}) {
        SCOPED_TRACE(channel);
        auto* note = FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
        TypeInto(note, kInsertAt, kTyped);
        EXPECT_EQ(note->GetValue(), kAfter);
        EXPECT_EQ(note->GetInsertionPoint(), kInsertAt + static_cast<long>(kTyped.length()));
        EXPECT_EQ(Setting().bitNote[channel - 1], kAfter);
        EXPECT_EQ(MainPanelNote(channel), kAfter);
    }
}

TEST_F(Typing, CaptureDialogDescriptionTakesEveryKey)
{
    CaptureSetting* dialog = OpenCaptureDialog();
    ASSERT_NE(dialog, nullptr);
    auto* description = FindControl<wxTextCtrl>(dialog, "ID_DESCRIPTION");
    TypeInto(description, kInsertAt, kTyped);
    EXPECT_EQ(description->GetValue(), kAfter);
    EXPECT_EQ(Setting().Description, kAfter);
    auto* setNamePanel = FindControl<wxWindow>(Canvas(), "ID_SETNAME_PANEL");
    EXPECT_EQ(FindControl<wxStaticText>(setNamePanel, "ID_DESCRIPTION")->GetLabel(), kAfter);
}

TEST_F(Typing, ChannelNotesDialogNotesTakeEveryKey)
{
    for (int i = 0; i < 8; ++i)
        Setting().bitNote[i] = kBefore;
    wxString typed[8];
    Canvas()->CallAfter([&] {
        auto* dialog = Focused(ChildOfPanel<BitNoteDlg>());
        ASSERT_NE(dialog, nullptr);
        for (int channel : {1, 8}) {
            auto* note = FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
            TypeInto(note, kInsertAt, kTyped);
            typed[channel - 1] = note->GetValue();
        }
        Click(FindControl<wxButton>(dialog, "ID_BUTTON_OK"));
    });
    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON2")); // runs the dialog modally
    for (int channel : {1, 8}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(typed[channel - 1], kAfter);
        EXPECT_EQ(Setting().bitNote[channel - 1], kAfter);
        EXPECT_EQ(MainPanelNote(channel), kAfter);
    }
}

} // namespace
